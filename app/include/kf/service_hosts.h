#pragma once

#include <QString>
#include <string>
#include <string_view>
#include <vector>

namespace kf {

// The web host of an address ("https://www.github.com/login" -> "www.github.com"), lower
// case, international names in their ASCII form; empty when the address names none.
std::string HostOf(const QString& address);

// The address the first form of a submission script (Windows-1252 HTML) posts to; empty
// when there is none.
std::string FormAction(std::string_view script);

// The installed services by the host their scripts' forms post to.
class TServiceHosts {
  public:
    // Reads the scripts of the service list (file names ending in ".sub", in the current
    // folder); a script that cannot be read posts nowhere.
    static TServiceHosts Read(const std::vector<std::string>& serviceFiles);

    void Add(const std::string& service, std::string_view script);

    // The service whose script posts to the host, a leading "www." aside on both; among
    // several, the one named `preferred` (letter case aside), else the first by name. Empty
    // when no script posts there.
    std::string ServiceFor(const std::string& host, const std::string& preferred) const;

    // The address, with a host, that the service's script posts to; empty when unknown.
    std::string ActionOf(const std::string& service) const;

  private:
    struct Entry {
        std::string service;
        std::string action;
        std::string host;  // as compared
    };
    std::vector<Entry> entries_;  // by service name
};

}  // namespace kf
