// The program's gate and login socket without its windows, driven over standard input for the
// browser tests: one JSON command a line, one JSON line out for each piece of news.
//   {"begin": {"origins": [...], "user": "...", "password": "..."}}   a Connect hands over
//   {"cancel": true}                                                   the login ends
//   {"skip": seconds}                                                  the gate's clock jumps
// Out: {"ready": true} once it listens, {"done": command} after each command, {"heard": true}
// for every request of the protocol's form, and
// {"news": "asked" | "filled" | "other-origin" | "invalid" | "shown-again" | "no-form",
//  "step": ..., "text": ...} as the gate tells it.
#include <unistd.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "kf/login_gate.h"
#include "kf/login_server.h"
#include "kf/login_socket.h"

namespace {

const char* NewsName(kf::TLoginNews news) {
    switch (news) {
        case kf::TLoginNews::Asked:
            return "asked";
        case kf::TLoginNews::Filled:
            return "filled";
        case kf::TLoginNews::OtherOrigin:
            return "other-origin";
        case kf::TLoginNews::Invalid:
            return "invalid";
        case kf::TLoginNews::ShownAgain:
            return "shown-again";
        case kf::TLoginNews::NoForm:
            return "no-form";
    }
    return "";
}

void Say(const QJsonObject& line) {
    std::printf("%s\n", QJsonDocument(line).toJson(QJsonDocument::Compact).constData());
    std::fflush(stdout);
}

void Obey(const QJsonObject& command, kf::TLoginGate& gate, std::chrono::seconds& skipped) {
    if (command.contains("begin")) {
        const QJsonObject begin = command.value("begin").toObject();
        std::vector<std::string> origins;
        for (const auto& origin : begin.value("origins").toArray())
            origins.push_back(origin.toString().toStdString());
        gate.Begin(origins, begin.value("user").toString().toStdString(),
                   begin.value("password").toString().toStdString());
    } else if (command.contains("cancel")) {
        gate.Cancel();
    } else if (command.contains("skip")) {
        skipped += std::chrono::seconds(command.value("skip").toInt());
    }
    Say({{"done", command.keys().value(0)}});
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::chrono::seconds skipped{0};
    kf::TLoginGate gate([&skipped] { return std::chrono::steady_clock::now() + skipped; });
    gate.SetListener([](const kf::TLoginEvent& event) {
        Say({{"news", NewsName(event.news)},
             {"step", event.step == kf::TLoginStep::UserName ? "username" : "password"},
             {"text", QString::fromStdString(event.text)}});
    });
    kf::TLoginServer server(gate);
    server.SetHeard([] { Say({{"heard", true}}); });
    if (!server.Listen(kf::LoginSocketPath())) {
        std::fprintf(stderr, "gate_driver: cannot listen at %s\n", kf::LoginSocketPath().c_str());
        return 1;
    }
    std::string pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            QCoreApplication::quit();
            return;
        }
        pending.append(buffer, static_cast<std::size_t>(n));
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
            const QByteArray line = QByteArray::fromStdString(pending.substr(0, end));
            pending.erase(0, end + 1);
            Obey(QJsonDocument::fromJson(line).object(), gate, skipped);
        }
    });
    Say({{"ready", true}});
    return QCoreApplication::exec();
}
