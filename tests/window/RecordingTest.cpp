#include "RecordingFixture.h"

#include <QAccessible>
#include <QAction>
#include <QFile>
#include <QMenu>
#include <QProcess>

#include <gmock/gmock.h>

using ::testing::HasSubstr;

namespace {

void WriteFile(const QString& name, const QByteArray& bytes) {
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Format 0, 96 ticks a quarter: two notes on channels 1 and 10, the second
// never released, the file's end minutes later.
QByteArray TwoNotesFile() {
    return QByteArray("MThd\0\0\0\x06\0\0\0\x01\0\x60", 14) + QByteArray("MTrk\0\0\0\x12", 8) +
           QByteArray("\x00\x90\x3C\x40\x00\x99\x24\x40\x60\x80\x3C\x00\x83\xE1\x00\xFF\x2F\x00", 18);
}

} // namespace

TEST_F(RecordingFixture, MenuHoldsTheNewItemsAboveCloseAndTheTitleShowsTheState) {
    OpenWithDialogs();
    QStringList texts;
    for (QAction* action : Find<QMenu>("mnu_File")->actions()) texts << action->text();
    EXPECT_EQ(texts, (QStringList{"录制", "保存演奏…", "播放 MIDI 文件…", "停止", "关闭"}));
    EXPECT_TRUE(Files().RecordAction()->isCheckable());
    const QString title = window->windowTitle();
    Files().RecordAction()->trigger();
    EXPECT_TRUE(Files().RecordAction()->isChecked());
    EXPECT_THAT(window->windowTitle().toStdString(), HasSubstr("录制中 0:0"));
    Files().RecordAction()->trigger();
    EXPECT_FALSE(Files().RecordAction()->isChecked());
    EXPECT_EQ(window->windowTitle(), title);
}

// What a screen reader is told of the File menu's items: their names, that
// 录制 can be checked, and whether it is.
TEST_F(RecordingFixture, ScreenReadersGetTheItemsNamesAndTheRecordingsCheckState) {
    OpenWithDialogs();
    auto* menu = Find<QMenu>("mnu_File");
    menu->popup(window->mapToGlobal(QPoint(0, 0)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    QAccessibleInterface* items = QAccessible::queryAccessibleInterface(menu);
    ASSERT_NE(items, nullptr);
    const auto item = [&](const QString& name) -> QAccessibleInterface* {
        for (int i = 0; i < items->childCount(); ++i)
            if (items->child(i)->text(QAccessible::Name) == name) return items->child(i);
        return nullptr;
    };
    for (const char* name : {"录制", "保存演奏…", "播放 MIDI 文件…", "停止", "关闭"})
        EXPECT_NE(item(QString::fromUtf8(name)), nullptr) << name;
    QAccessibleInterface* record = item(QStringLiteral("录制"));
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->state().checkable);
    EXPECT_FALSE(record->state().checked);
    Files().RecordAction()->trigger();
    EXPECT_TRUE(record->state().checked);
    EXPECT_TRUE(item(QStringLiteral("停止"))->state().disabled);
    menu->hide();
}

TEST_F(RecordingFixture, ANewRecordingOverAnUnsavedOneAsksOnceAndCancelKeepsIt) {
    OpenWithDialogs();
    Files().RecordAction()->trigger();
    Slide(0, 3);
    Files().RecordAction()->trigger();
    const auto take = Files().Recording().Take();
    ASSERT_GT(take.size(), 2u);

    answer = QMessageBox::Cancel;
    Files().RecordAction()->trigger();
    EXPECT_EQ(questions, 1);
    EXPECT_FALSE(Files().RecordAction()->isChecked());
    EXPECT_EQ(Files().Recording().Take(), take);

    answer = QMessageBox::Discard;
    Files().RecordAction()->trigger();
    EXPECT_EQ(questions, 2);
    EXPECT_TRUE(Files().RecordAction()->isChecked());
    EXPECT_EQ(Files().Recording().Take().size(), 2u); // the instrument in force only
    EXPECT_TRUE(messages.empty());
}

TEST_F(RecordingFixture, ClosingWithAnUnsavedRecordingAsksAndSavesUnderAChineseNameWithMidAdded) {
    OpenWithDialogs();
    Files().RecordAction()->trigger();
    Slide(0, 2);
    answer = QMessageBox::Cancel;
    EXPECT_FALSE(window->close());
    EXPECT_EQ(questions, 1);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(Files().RecordAction()->isChecked()); // the box did not end the take

    // A save that fails shows one box with the system's text and keeps the take and the window.
    saveName = Scratch("没有这个文件夹/演奏");
    answer = QMessageBox::Save;
    EXPECT_FALSE(window->close());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_THAT(messages[0].toStdString(), HasSubstr("演奏.mid"));
    EXPECT_TRUE(Files().Recording().Unsaved());

    QDir(directory.path()).mkdir("中文文件夹");
    saveName = Scratch("中文文件夹/演奏");
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(QFile::exists(Scratch("中文文件夹/演奏.mid")));
    EXPECT_EQ(messages.size(), 1u);
}

TEST_F(RecordingFixture, HostileFilesGiveOneBoxAndPlayNothing) {
    OpenWithDialogs();
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const QByteArray good = TwoNotesFile();
    const std::vector<Case> cases = {
        {"text.mid", "not a MIDI file"},
        {"truncated.mid", good.left(good.size() - 8)},
        {"zero-tempo.mid", QByteArray("MThd\0\0\0\x06\0\0\0\x01\0\x60MTrk\0\0\0\x07\x00\xFF\x51\x03\0\0\0", 29)},
        {"wrong-chunk.mid", QByteArray("MThd\0\0\0\x06\0\0\0\x01\0\x60MTrk\x7F\0\0\0\x00\x90\x3C\x40", 26)},
    };
    for (const Case& c : cases) {
        messages.clear();
        Forget();
        WriteFile(Scratch(c.name), c.bytes);
        Files().PlayFile(Scratch(c.name));
        EXPECT_EQ(messages.size(), 1u) << c.name;
        EXPECT_FALSE(Files().PlayingFile()) << c.name;
        EXPECT_TRUE(platform.Words().empty()) << c.name;
    }
    messages.clear();
    Files().PlayFile(Scratch("missing.mid"));
    EXPECT_EQ(messages.size(), 1u);
}

TEST_F(RecordingFixture, ChoosingAnotherDeviceEndsTheFileAndReleasesItsNotesOnEveryChannel) {
    OpenWithDialogs();
    WriteFile(Scratch("two.mid"), TwoNotesFile());
    Forget();
    openName = Scratch("two.mid");
    Files().PlayAction()->trigger();
    ASSERT_TRUE(Files().PlayingFile());
    EXPECT_TRUE(Files().StopAction()->isEnabled());
    // The third message is due half a second in; the platform is read once the player has gone.
    QTest::qWait(1500);
    window->SelectDeviceEntry(2);
    EXPECT_FALSE(Files().PlayingFile());
    EXPECT_FALSE(Files().StopAction()->isEnabled());
    std::vector<std::uint32_t> words = platform.Words();
    // On, on, off (channel 1), then what is put back: off 36 on channel 10;
    // on both channels the pedals up, controllers reset, bend centred, All
    // Notes Off; the keys' instrument (the list's 44) on channel 1.
    const std::vector<std::uint32_t> expected = {
        0x403C90, 0x402499, 0x003C80, 0x002489,                     // the file, the note left on
        0x0040B0, 0x0042B0, 0x0043B0, 0x0079B0, 0x4000E0, 0x007BB0, // channel 1
        0x0040B9, 0x0042B9, 0x0043B9, 0x0079B9, 0x4000E9, 0x007BB9, // channel 10
        0x0000B0, 0x002CC0};
    ASSERT_GE(words.size(), expected.size());
    words.resize(expected.size());
    EXPECT_EQ(words, expected);
    EXPECT_TRUE(messages.empty());
}

TEST_F(RecordingFixture, AnEndFromOutsideKeepsTheRecordingForTheNextStart) {
    OpenWithDialogs();
    const std::filesystem::path recovery = Files().RecoveryPath();
    ASSERT_FALSE(recovery.empty());
    std::filesystem::remove(recovery);
    Files().RecordAction()->trigger();
    Slide(0, 4);
    const auto take = Files().Recording().Take();
    window->ReleaseDeviceQuietly();
    EXPECT_EQ(questions, 0);
    ASSERT_TRUE(std::filesystem::exists(recovery));
    window->close();
    window.reset();

    messages.clear();
    OpenWithDialogs();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_THAT(messages[0].toStdString(), HasSubstr("保存演奏"));
    EXPECT_FALSE(std::filesystem::exists(recovery));
    EXPECT_TRUE(Files().Recording().Unsaved());
    // The recovered take is in this run's journal before its file goes.
    EXPECT_TRUE(std::filesystem::exists(Files().JournalPath()));
    const auto recovered = Files().Recording().Take();
    ASSERT_GE(recovered.size(), take.size());
    for (std::size_t i = 0; i < take.size(); ++i) {
        EXPECT_EQ(recovered[i].status, take[i].status) << i;
        EXPECT_EQ(recovered[i].data1, take[i].data1) << i;
        EXPECT_NEAR(recovered[i].microseconds, take[i].microseconds, 250) << i;
    }
    answer = QMessageBox::Discard;
    window->close();
}

// A name typed without its extension gets it before anyone is asked: the
// question names the final file, and No leaves that file as it was.
TEST_F(RecordingFixture, ATypedNameOverAnExistingFileIsAskedAboutWithItsExtension) {
    OpenWithDialogs();
    WriteFile(Scratch("song.mid"), "old");
    Files().RecordAction()->trigger();
    Slide(0, 2);
    saveName = Scratch("song");
    replace = false;
    EXPECT_FALSE(Files().SavePerformance());
    ASSERT_EQ(replaceAsked.size(), 1);
    EXPECT_TRUE(replaceAsked[0].endsWith("song.mid"));
    QFile old(Scratch("song.mid"));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "old");
    old.close();
    EXPECT_TRUE(Files().Recording().Unsaved());

    replace = true;
    EXPECT_TRUE(Files().SavePerformance());
    QFile saved(Scratch("song.mid"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().startsWith("MThd"));
    EXPECT_EQ(QDir(directory.path()).entryList({"*.part"}, QDir::Files), QStringList{});
    EXPECT_TRUE(messages.empty());
}

// After a quiet end 播放 MIDI 文件… and 录制 do nothing, also when the end
// came while their dialog was up.
TEST_F(RecordingFixture, AfterAQuietEndPlayAndRecordDoNothingAlsoFromTheirDialogs) {
    const std::vector<std::pair<const char*, std::function<void(RecordingFixture&)>>> cases = {
        {"play", [](RecordingFixture& f) { f.Files().PlayAction()->trigger(); }},
        {"record", [](RecordingFixture& f) { f.Files().RecordAction()->trigger(); }},
        {"play's dialog", [](RecordingFixture& f) {
             f.whileDialogShows = [&f] { f.window->ReleaseDeviceQuietly(); };
             f.Files().PlayAction()->trigger();
         }},
        {"record's question", [](RecordingFixture& f) {
             f.Files().RecordAction()->trigger();
             f.Slide(0, 1);
             f.Files().RecordAction()->trigger();
             f.answer = QMessageBox::Discard;
             f.whileDialogShows = [&f] { f.window->ReleaseDeviceQuietly(); };
             f.Files().RecordAction()->trigger();
         }},
    };
    for (const auto& [name, act] : cases) {
        SCOPED_TRACE(name);
        OpenWithDialogs();
        WriteFile(Scratch("two.mid"), TwoNotesFile());
        openName = Scratch("two.mid");
        const bool endsInTheDialog = std::string(name).find('\'') != std::string::npos;
        if (!endsInTheDialog) window->ReleaseDeviceQuietly();
        Forget();
        act(*this);
        QTest::qWait(200);
        const std::size_t callsAfterEnd = platform.calls.size();
        EXPECT_FALSE(Files().PlayingFile());
        EXPECT_FALSE(Files().Recording().Recording());
        if (!endsInTheDialog) {
            EXPECT_EQ(callsAfterEnd, 0u);
        }
        EXPECT_TRUE(messages.empty());
        whileDialogShows = nullptr;
        window.reset();
        std::filesystem::remove_all(RecoveryFolder());
    }
}

// A recovery file that cannot be read is kept under a name with the time,
// and one box says where; nothing becomes the take.
TEST_F(RecordingFixture, AnUnreadableRecoveryFileIsMovedAsideWithOneBox) {
    std::filesystem::remove_all(RecoveryFolder());
    std::filesystem::create_directories(RecoveryFolder());
    const QString folder = QString::fromStdU16String(RecoveryFolder().u16string());
    WriteFile(folder + "/recovered-performance.mid", "MThd broken");
    OpenWithDialogs();
    ASSERT_EQ(messages.size(), 1u);
    const QStringList aside = QDir(folder).entryList({"recovered-performance-unreadable-*.mid"}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_THAT(messages[0].toStdString(), HasSubstr(aside[0].toStdString()));
    EXPECT_FALSE(QFile::exists(folder + "/recovered-performance.mid"));
    EXPECT_FALSE(Files().Recording().Unsaved());
}

// The child's half of the next test: records, tells its take's size, and
// waits to be killed.
TEST_F(RecordingFixture, JournalChild) {
    if (!qEnvironmentVariableIsSet("TONWICK_TEST_HOME")) GTEST_SKIP() << "run by ATakeKilledMidwayIsOfferedAtTheNextStart";
    OpenWithDialogs();
    Files().RecordAction()->trigger();
    Slide(0, 6);
    std::printf("played %zu\n", Files().Recording().Take().size());
    std::fflush(stdout);
    QTest::qWait(60000);
}

// A program killed in the middle of a take (SIGKILL, no chance to save):
// the next start offers what was played up to its last half second.
TEST_F(RecordingFixture, ATakeKilledMidwayIsOfferedAtTheNextStart) {
    std::filesystem::remove_all(RecoveryFolder());
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TONWICK_TEST_HOME", home);
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=RecordingFixture.JournalChild"});
    ASSERT_TRUE(child.waitForStarted());
    QByteArray out;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        out += child.readAllStandardOutput();
        return out.contains("played ") && out.indexOf('\n', out.indexOf("played ")) > 0;
    }, 30000)) << out.toStdString();
    const int at = out.indexOf("played ") + 7;
    const std::size_t played = out.mid(at, out.indexOf('\n', at) - at).toULongLong();
    QTest::qWait(1000); // the journal is at most half a second behind
    child.kill();
    ASSERT_TRUE(child.waitForFinished());

    OpenWithDialogs();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_THAT(messages[0].toStdString(), HasSubstr("保存演奏"));
    EXPECT_TRUE(Files().Recording().Unsaved());
    EXPECT_GE(Files().Recording().Take().size(), played);
    answer = QMessageBox::Discard;
    window->close();
}

// A take that reaches the limit stops with one box, keeps what it has, and
// what it has is saved and played back like any file.
TEST_F(RecordingFixture, ATakeAtTheLimitStopsWithOneBoxAndIsSavedAndPlayedBack) {
    OpenWithDialogs();
    Files().RecordAction()->trigger();
    Recorder& recorder = Files().Recording();
    for (std::size_t i = 0; i < midi_file_limits::MaxTakeMessages + 100; ++i)
        recorder.Sent(i % 2 ? 0x80 : 0x90, static_cast<std::uint8_t>(i % 128), i % 2 ? 0 : 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.empty(); }));
    QTest::qWait(50);
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_FALSE(Files().RecordAction()->isChecked());
    EXPECT_EQ(recorder.Messages().Count(), midi_file_limits::MaxTakeMessages);

    messages.clear();
    saveName = Scratch("long");
    ASSERT_TRUE(Files().SavePerformance());
    Files().PlayFile(Scratch("long.mid"));
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(Files().PlayingFile());
    Files().StopAction()->trigger();
}
