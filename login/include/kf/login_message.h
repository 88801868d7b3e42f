#pragma once

#include <string>
#include <string_view>
#include <variant>

namespace kf {

// The messages of a login, the same on every leg: the extension's, relayed by the login host
// to the program, and the program's answer, relayed back.
enum class TLoginStep { UserName, Password };

// The extension asks for one step's value for the page it sees: origin is the tab's top
// frame as the browser reports it.
struct TLoginAsk {
    TLoginStep step;
    std::string origin;
};

// What the extension saw after filling: the page refused a value (message is the page's own
// validation text), showed the login form again after the submit, or showed no password
// field after the user name.
enum class TLoginSeen { Invalid, ShownAgain, NoForm };

struct TLoginReport {
    TLoginSeen seen;
    std::string origin;
    std::string message;
};

// The extension says it is there, when the browser starts or installs it, before it asks for
// anything.
struct TLoginHello {};

using TLoginRequest = std::variant<TLoginAsk, TLoginReport, TLoginHello>;

// The program's answer to an ask: the step's value.
struct TLoginFill {
    TLoginStep step;
    std::string value;
};

// Read strictly: a JSON object in UTF-8 with exactly the fields of its type. Throws
// ELoginNotJson, ELoginUnknownType or ELoginBadField.
TLoginRequest ParseLoginRequest(std::string_view json);
TLoginFill ParseLoginFill(std::string_view json);

std::string LoginRequestJson(const TLoginRequest& request);
std::string LoginFillJson(const TLoginFill& fill);

}  // namespace kf
