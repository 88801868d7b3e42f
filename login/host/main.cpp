// loginhost.exe: the native-messaging host the browser starts for the Keyfarer extension. It
// reads one message from the browser, hands it to the running program over the login socket
// and passes the program's answer back; with no program, or no answer, it answers nothing.
// Its arguments (the extension's origin or id) prove nothing and are not used. Its standard
// error goes to the browser's log, so it never holds a message's content.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "kf/login_errors.h"
#include "kf/login_frame.h"
#include "kf/login_message.h"
#include "kf/login_socket.h"
#include "kf/write_all.h"

namespace {

constexpr auto kProgramTime = std::chrono::seconds(5);

// The browser's one message; nothing when it closed the pipe before writing any.
std::optional<std::string> ReadMessage() {
    kf::TLoginFrameReader reader;
    char buffer[1024];
    while (!reader.Whole()) {
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        reader.Feed(std::string_view(buffer, static_cast<std::size_t>(n)));
    }
    if (!reader.Started()) return std::nullopt;
    return std::string(reader.Message());
}

}  // namespace

int main() {
    try {
        const std::optional<std::string> message = ReadMessage();
        if (!message) return 0;
        // Only what the protocol knows goes on, written afresh.
        const std::string request = kf::LoginRequestJson(kf::ParseLoginRequest(*message));
        const std::optional<std::string> answer =
            kf::AskProgram(kf::LoginSocketPath(), request, kProgramTime);
        if (!answer) return 0;
        const std::string reply = kf::LoginFillJson(kf::ParseLoginFill(*answer));
        const std::string frame = kf::LoginFrame(reply);
        return kf::WriteAll(STDOUT_FILENO, frame.data(), frame.size()) ? 0 : 1;
    } catch (const kf::Exception& e) {
        std::fprintf(stderr, "loginhost.exe: %s\n", e.what());
        return 1;
    }
}
