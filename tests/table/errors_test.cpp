// The engine's error convention: codes and texts, trapping, the installed handler, the default
// handler that ends the process, and the code description table.
#include <cstdio>

#include "table_fixture.h"

namespace kf::test {
namespace {

class ErrorsTest : public TableTest {};

TEST_F(ErrorsTest, DescriptionTable) {
    EXPECT_EQ(dbf::CodeDescription(210), "Error # 210 (Not a dBASE data file)");
    EXPECT_EQ(dbf::CodeDescription(1103), "Error # 1103 (Invalid Operation )");
    EXPECT_EQ(dbf::CodeDescription(9999), "Error # 9999 (Undefined error)");
    const std::pair<int, const char*> quoted[] = {
        {2, "File not found"},
        {3, "Path not found"},
        {4, "Too many open files"},
        {5, "File access denied"},
        {32, "File sharing violation"},
        {33, "File lock violation"},
        {100, "Disk read error"},
        {101, "Disk write error (probable cause: Disk Full)."},
        {103, "File not open"},
        {201, "Range check error"},
        {210, "Not a dBASE data file"},
        {211, "Invalid database field type encountered"},
        {212, "Request beyond range"},
        {213, "End of file found unexpectedly"},
        {214, "File already in use"},
        {215, "No database in use"},
        {217, "Insufficient memory"},
        {220, "Invalid parameter"},
        {221, "Index file not open"},
        {222, "Corrupted index file"},
        {223, "Index version mismatch"},
        {225, "Exclusive Use() required"},
        {227, "Insufficient disk space "},
        {254, "Ombrel internal error"},
        {266, "Invalid size"},
        {1103, "Invalid Operation "},
        {1200, "Record not locked"},
        {1201, "File not locked"},
    };
    for (auto [code, text] : quoted) EXPECT_EQ(dbf::CodeText(code), text) << code;
    // Device errors repeat the texts of codes 19 to 31.
    for (int i = 0; i <= 12; ++i) EXPECT_EQ(dbf::CodeText(150 + i), dbf::CodeText(19 + i));
    // Every listed range has a text of its own.
    auto ranges = {std::pair{1, 6}, {8, 36},    {50, 60},     {100, 106},   {150, 162},  {200, 209},
                   {228, 231},      {239, 243}, {1003, 1019}, {1100, 1102}, {1202, 1203}};
    for (auto [from, to] : ranges)
        for (int c = from; c <= to; ++c) EXPECT_NE(dbf::CodeText(c), "Undefined error") << c;
    for (int c : {7, 37, 61, 107, 232, 1300 + 1})
        EXPECT_EQ(dbf::CodeText(c), "Undefined error") << c;
}

TEST_F(ErrorsTest, TrappingOffOnlyStoresTheError) {
    dbf::SetErrorTrapping(false);
    TTzDbf t("misdatos");
    EXPECT_FALSE(t.Go(1));
    EXPECT_EQ(dbf::LastError(), 1103);
    EXPECT_EQ(dbf::LastErrorText(), "Database is not open [Go]");
    EXPECT_TRUE(errors.empty());
    OpenProgramTable(t);
    EXPECT_EQ(dbf::LastError(), 0);  // every operation starts by clearing it
    EXPECT_EQ(dbf::LastErrorText(), "");
    EXPECT_FALSE(t.Go(3));
    EXPECT_EQ(dbf::LastError(), 212);
    EXPECT_TRUE(t.GoTop());
    EXPECT_EQ(dbf::LastError(), 0);
}

TEST_F(ErrorsTest, InstalledHandlerGetsCodeAndText) {
    TTzDbf t("misdatos");
    t.GoBottom();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].code, 1103);
    EXPECT_EQ(errors[0].text, "Database is not open [GoBottom]");
    EXPECT_EQ(dbf::LastError(), 1103);  // also stored
    EXPECT_TRUE(dbf::GetErrorHandler() != nullptr);
    {
        dbf::TrapSuspender quiet;
        t.GoTop();
        EXPECT_FALSE(dbf::ErrorTrapping());
    }
    EXPECT_TRUE(dbf::ErrorTrapping());
    EXPECT_EQ(errors.size(), 1u);
}

TEST_F(ErrorsTest, OsErrorsAreDosCodes) {
    EXPECT_EQ(dbf::OsErrorCode(ENOENT), 2);
    EXPECT_EQ(dbf::OsErrorCode(EACCES), 5);
    EXPECT_EQ(dbf::OsErrorCode(EWOULDBLOCK), 32);
    EXPECT_EQ(dbf::OsErrorCode(ENOSPC), 101);
}

TEST_F(ErrorsTest, MessageBoxesGoThroughTheHook) {
    EXPECT_FALSE((boxAnswer = false, dbf::ShowMessageBox("t", "x", dbf::MessageButtons::OkCancel)));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "t");
}

// The default handler: "Program halted." with the text and the code's description, then the end
// of the process with the code as exit status (POSIX keeps the low 8 bits: 1103 -> 79).
void UseClosedTable() {
    dbf::SetErrorHandler(nullptr);
    dbf::SetMessageBoxHook(
        [](const std::string& title, const std::string& text, dbf::MessageButtons) {
            std::fprintf(stderr, "[%s] %s\n", title.c_str(), text.c_str());
            return true;
        });
    TTzDbf t("misdatos");
    t.GoTop();
    std::fprintf(stderr, "still running\n");
    std::_Exit(0);
}

TEST_F(ErrorsTest, DefaultHandlerShowsTheBoxAndEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "fast");  // the child shares the temporary folder
    EXPECT_EXIT(UseClosedTable(), ::testing::ExitedWithCode(1103 & 0xFF),
                "\\[Program halted\\.\\] Database is not open \\[GoTop\\]\nError # 1103 "
                "\\(Invalid Operation \\)");
}

void UnknownFieldAfterAppending(const std::string& file) {
    dbf::SetErrorHandler(nullptr);
    dbf::SetMessageBoxHook(nullptr);  // written to standard error
    DateLib::SetCentury(true);
    TTzDbf t("misdatos");
    t.SetDbfFields(kAccountFields);
    t.SetExclusive(true);
    t.SetDbfFileName(file);
    t.SetActive(true);
    t.ClearRecord();
    t.Append();
    t.Append();
    t.GetCField("nosuch");
    std::_Exit(0);
}

TEST_F(ErrorsTest, DefaultHandlerClosesTheTablesBeforeEnding) {
    GTEST_FLAG_SET(death_test_style, "fast");  // the child shares the temporary folder
    std::string file = dir.file("data.dbf");
    EXPECT_EXIT(UnknownFieldAfterAppending(file), ::testing::ExitedWithCode(220),
                "Program halted\\.\nField 'nosuch' not in 'MISDATOS'\nError # 220 \\(Invalid "
                "parameter\\)");
    // The header was brought up to date and the lock released with the process.
    std::string f = Bytes();
    EXPECT_EQ(f.size(), 257u + 2 * 312 + 1);
    EXPECT_EQ(U32At(f, 4), 2u);
    TTzDbf t("misdatos");
    OpenProgramTable(t);
    EXPECT_EQ(t.RecCount(), 2);
}

}  // namespace
}  // namespace kf::test
