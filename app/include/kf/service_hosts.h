#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "kf/script_site.h"

namespace kf {

// The installed services by the site their scripts' forms post to.
class TServiceHosts {
  public:
    // The script of an installed service.
    void Add(const std::string& service, std::string_view script);

    // Whether the service has an installed script.
    bool Has(const std::string& service) const;

    // The service whose script posts to exactly that origin; among several, the one named
    // `preferred` (letter case aside), else the first by name. Empty when no script posts
    // there.
    std::string ServiceFor(const TOrigin& origin, const std::string& preferred) const;

    // The address the service's script posts to, when it names a site; empty otherwise.
    std::string ActionOf(const std::string& service) const;

  private:
    struct Entry {
        std::string service;
        TScriptSite site;
    };
    const Entry* Find(const std::string& service) const;

    std::vector<Entry> entries_;  // by service name
};

}  // namespace kf
