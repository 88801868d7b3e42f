// kfget [--timeout N] [--output FILE] URL
// Prints the status code on stderr and the body on stdout or into FILE; on failure the
// component's message goes to stderr and the exit code is 1.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>
#include <iostream>

#include "kf/http.h"

namespace {

struct Options {
    // Replaced by the parsed --timeout value, whose default is also 20.
    int timeOut = 20;
    std::string output;
    std::string url;
};

bool ParseOptions(QCoreApplication& app, Options& options) {
    QCommandLineParser parser;
    parser.setApplicationDescription("Fetches one address over HTTP.");
    parser.addHelpOption();
    QCommandLineOption timeOut("timeout", "Seconds a single wait may last (default 20).", "N",
                               "20");
    QCommandLineOption output("output", "Write the body to FILE instead of stdout.", "FILE");
    parser.addOption(timeOut);
    parser.addOption(output);
    parser.addPositionalArgument("URL", "The http:// address to fetch.");
    // process() handles --help and unknown options itself and exits the program before returning.
    parser.process(app);
    bool numeric = false;
    // A non-numeric value such as "abc" leaves numeric false and shows the help text.
    options.timeOut = parser.value(timeOut).toInt(&numeric);
    if (!numeric || parser.positionalArguments().size() != 1) {
        std::cerr << parser.helpText().toStdString();
        return false;
    }
    options.output = parser.value(output).toStdString();
    options.url = parser.positionalArguments().front().toStdString();
    return true;
}

// An empty output name means stdout; otherwise the file is created and takes the whole body.
void WriteBody(kf::TMemoryStream& body, const std::string& output) {
    if (!output.empty()) {
        kf::TFileStream file(output, kf::FileMode::Create);
        file.WriteAll(body.Bytes().data(), body.Bytes().size());
        return;
    }
    if (!body.Bytes().empty()) std::fwrite(body.Bytes().data(), 1, body.Bytes().size(), stdout);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Options options;
    // Exit status 2 marks a bad command line, kept apart from 1 for a failed fetch.
    if (!ParseOptions(app, options)) return 2;
    try {
        kf::TagHTTP http;
        http.SetWinsockLoaded(true);
        http.SetTimeOut(options.timeOut);
        http.SetURL(options.url);
        int status = http.Get();
        // The status code goes to stderr, so stdout carries only the body.
        std::cerr << status << '\n';
        WriteBody(http.Body(), options.output);
    } catch (const kf::Exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
    return 0;
}
