#pragma once

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "kf/compress.h"
#include "kf/settings_store.h"
#include "kf/update_source.h"
#include "minisign_tool.h"
#include "update_server.h"

namespace kf::test {

inline constexpr const char* kNetfarer = "Software\\Morvale\\Netfarer\\";

// The main window with one account of the demo service, a settings store of its own, an
// update server on a loopback port and a throwaway key that the program trusts.
class UpdateFixture : public AppFixture {
  protected:
    void SetUp() override {
        AppFixture::SetUp();
        if (const char* home = std::getenv("HOME")) home_ = home;
        setenv("HOME", config_.path().c_str(), 1);
        setenv("XDG_CONFIG_HOME", config_.file("config").c_str(), 1);
        MakeTable({{"joe", "secret", "demo", DaysAgo(3), "", "", ""}});
        ASSERT_FALSE(server_.base().empty()) << "the update server did not start";
        setenv(kUpdateBaseVariable, server_.base().c_str(), 1);
        setenv(kUpdateKeyVariable, key_.PublicKey().c_str(), 1);
    }

    void TearDown() override {
        AppFixture::TearDown();
        unsetenv(kUpdateBaseVariable);
        unsetenv(kUpdateKeyVariable);
        unsetenv("XDG_CONFIG_HOME");
        if (home_) setenv("HOME", home_->c_str(), 1);
    }

    // The last-check date in the store; nullopt when none is stored.
    static std::optional<std::string> LastAct() {
        return ReadRegValue(RegRoot::LocalMachine, kNetfarer, "LastAct");
    }
    static void SetLastAct(const std::string& text) {
        ASSERT_TRUE(WriteRegValue(RegRoot::LocalMachine, kNetfarer, "LastAct", text));
    }

    // Publishes the archive with its signature made by the trusted key.
    void PublishSigned(const std::string& archive) const {
        server_.Publish("data.idx", archive);
        server_.Publish("data.idx.minisig", key_.Sign(archive));
    }

    // Ends the run; Start begins the next one.
    void Stop() {
        form_.reset();
        dmod_.reset();
    }

    // Starts the program and connects the account once; the page must be opened.
    void StartAndConnect() {
        ASSERT_TRUE(Start());
        Connect();
    }
    void Connect() {
        opened_.clear();
        form_->connect();
        EXPECT_TRUE(boxes_.empty()) << boxes_.front().text;
        EXPECT_EQ(opened_.size(), 1u);
    }

    // An archive of the script set with this template text, as the program's key locks it,
    // its support file under this name.
    static std::string ScriptSet(const std::string& templateText,
                                 const std::string& templateName = "signup.tpl",
                                 const std::string& supportName = "kfconnect.css") {
        TempDir work;
        WriteFileBytes(work.path() / "tpl", templateText);
        WriteFileBytes(work.path() / "css", "body { color: navy; }\r\n");
        TCompress writer;
        writer.SetKey(517204938);
        writer.CompressFiles(work.file("set.idx"),
                             {{work.file("tpl"), templateName}, {work.file("css"), supportName}});
        return ReadFileBytes(work.path() / "set.idx");
    }
    // Whether every entry of the archive expands.
    static bool Expands(const std::string& archive) {
        try {
            TCompress reader;
            reader.SetKey(517204938);
            TMemoryStream bytes(std::vector<std::uint8_t>(archive.begin(), archive.end()));
            TEntryList entries;
            reader.ListArchive(bytes, entries);
            for (const auto& entry : entries) {
                TMemoryStream out;
                bytes.SetPosition(0);
                reader.ExpandEntryToStream(bytes, out, entry.text);
                if (out.Size() == 0) return false;
            }
            return !entries.empty();
        } catch (const Exception&) {
            return false;
        }
    }
    // Long enough to be packed, so that its data carries a checksum.
    static std::string Template(const std::string& code) {
        std::string text = "<html><body>\r\n<p>new set</p>\r\n###" + code + "\r\n";
        for (int i = 0; i < 40; ++i) text += "<p>line " + std::to_string(i) + "</p>\r\n";
        return text + "</body></html>\r\n";
    }

    // The program folder's files other than the ones the program and the test lay out.
    std::vector<std::string> StrayFiles() const {
        std::vector<std::string> stray;
        for (const auto& entry : std::filesystem::directory_iterator(program_.path())) {
            const std::string name = entry.path().filename().string();
            const auto ext = entry.path().extension();
            if (name != "data.idx" && name != "data.dbf" && name != "data.old" &&
                name != "data.lock" && name != "data.seal" && name != "help.hlp" && ext != ".sub")
                stray.push_back(name);
        }
        return stray;
    }

    std::string ProgramFile(const std::string& name) const {
        return ReadFileBytes(program_.path() / name);
    }

    TempDir config_;
    MinisignKeyPair key_;
    UpdateServer server_;
    std::optional<std::string> home_;
};

}  // namespace kf::test
