// A MIDI file made by mido, played through the window to a JACK port of a
// server of the test's own: the port gets the file's channel messages as
// mido reads them, in order; their times beside the file's are printed.
#include "WindowFixture.h"

#include "JackCapture.h"
#include "JackServerProcess.h"
#include "LinuxMidiPlatformAssembly.h"
#include "MidiFileMenu.h"
#include "PianoKeyboard.h"

#include <QAction>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>

#include <cmath>

namespace {

QStringList RunPython(const QString& script, const QString& file) {
    QProcess process;
    process.start(QStringLiteral(TONWICK_PYTHON), {script, file});
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        ADD_FAILURE() << process.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

} // namespace

TEST_F(WindowFixture, AFileMadeByMidoReachesAJackPortAsMidoReadsIt) {
    JackServerProcess server;
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;
    const auto closeFirst = qScopeGuard([this] {
        window.reset();
        systemPlatform.reset();
    });
    JackCapture capture("tonwick-file");
    systemPlatform = CreateLinuxMidiPlatform(std::vector<std::filesystem::path>{}, {});
    Open(*systemPlatform);
    auto* devices = Find<QComboBox>("ComDevies");
    const int port = devices->findText(QString::fromStdString(capture.PortName()));
    ASSERT_GE(port, 0);
    window->SelectDeviceEntry(port);
    messages.clear(); // start-up's box: no soundfont was given
    // Choosing a device sends nothing; the port opens in the background and
    // what is sent meanwhile waits for it.

    const QString file = directory.filePath("mido.mid");
    RunPython(QStringLiteral(TONWICK_MIDO_WRITER), file);
    ASSERT_TRUE(QFile::exists(file));
    QStringList expected = RunPython(QStringLiteral(TONWICK_MIDO_READER), file);
    ASSERT_FALSE(expected.isEmpty());
    expected.removeFirst(); // the header line

    window->Files().PlayFile(file);
    ASSERT_TRUE(window->Files().PlayingFile());
    // The file lasts under three seconds; it plays on a thread of its own.
    const auto heard = capture.ReceiveTimed(static_cast<std::size_t>(expected.size()), std::chrono::seconds(10));
    ASSERT_EQ(heard.size(), static_cast<std::size_t>(expected.size()));

    double firstDue = -1;
    double worst = 0;
    for (std::size_t i = 0; i < heard.size(); ++i) {
        const QStringList fields = expected[static_cast<int>(i)].split(' ');
        ASSERT_EQ(fields.size(), 4);
        JackCapture::Bytes bytes = {static_cast<unsigned char>(fields[0].toUInt()),
                                    static_cast<unsigned char>(fields[1].toUInt())};
        if ((bytes[0] & 0xE0) != 0xC0) bytes.push_back(static_cast<unsigned char>(fields[2].toUInt()));
        EXPECT_EQ(heard[i].first, bytes) << i;
        const double due = fields[3].toDouble() / 1e6;
        if (firstDue < 0) firstDue = due;
        worst = std::max(worst, std::abs(heard[i].second - (due - firstDue)));
    }
    RecordProperty("worst_time_error_ms", std::to_string(worst * 1000));
    std::printf("file at a JACK port: %zu messages, worst time error %.3f ms\n", heard.size(), worst * 1000);

    // The end puts back what the file changed on channels 1 and 10, then the
    // keys' instrument (the list's 44).
    const std::vector<JackCapture::Bytes> restored = {
        {0xB0, 64, 0}, {0xB0, 66, 0}, {0xB0, 67, 0}, {0xB0, 121, 0}, {0xE0, 0, 0x40}, {0xB0, 123, 0},
        {0xB9, 64, 0}, {0xB9, 66, 0}, {0xB9, 67, 0}, {0xB9, 121, 0}, {0xE9, 0, 0x40}, {0xB9, 7, 100},
        {0xB9, 10, 64}, {0xB9, 123, 0}, {0xB0, 0, 0},  {0xC0, 44}};
    EXPECT_EQ(capture.Receive(restored.size(), std::chrono::seconds(5)), restored);
}

// A file that holds the pedal, bends and changes the keys' program, stopped
// in the middle: the peer hears its note end, the pedals go up, the
// controllers and bend go back, then the instrument shown in the list; the
// keys then play that instrument on channel 1.
TEST_F(WindowFixture, AFileStoppedMidwayLeavesThePianoAsTheListShowsIt) {
    JackServerProcess server;
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;
    const auto closeFirst = qScopeGuard([this] {
        window.reset();
        systemPlatform.reset();
    });
    JackCapture capture("tonwick-stop");
    systemPlatform = CreateLinuxMidiPlatform(std::vector<std::filesystem::path>{}, {});
    Open(*systemPlatform);
    auto* devices = Find<QComboBox>("ComDevies");
    const int port = devices->findText(QString::fromStdString(capture.PortName()));
    ASSERT_GE(port, 0);
    window->SelectDeviceEntry(port);
    messages.clear();

    // Format 0, 96 ticks a quarter at 120 bpm: program 10, pedal down, a
    // bend, a note; the note's end and the file's end minutes later.
    const QString file = directory.filePath("pedal.mid");
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(QByteArray("MThd\0\0\0\x06\0\0\0\x01\0\x60", 14) + QByteArray("MTrk\0\0\0\x19", 8) +
              QByteArray("\x00\xC0\x0A\x00\xB0\x40\x7F\x00\xE0\x00\x60\x00\x90\x3C\x50\x83\xE1\x00\x80\x3C\x00"
                         "\x00\xFF\x2F\x00", 25));
    out.close();
    window->Files().PlayFile(file);
    ASSERT_TRUE(window->Files().PlayingFile());
    const std::vector<JackCapture::Bytes> played = {{0xC0, 10}, {0xB0, 64, 127}, {0xE0, 0, 0x60}, {0x90, 60, 80}};
    ASSERT_EQ(capture.Receive(played.size(), std::chrono::seconds(10)), played);

    window->Files().StopAction()->trigger();
    EXPECT_FALSE(window->Files().PlayingFile());
    const std::vector<JackCapture::Bytes> restored = {
        {0x80, 60, 0},  {0xB0, 64, 0}, {0xB0, 66, 0}, {0xB0, 67, 0}, {0xB0, 121, 0},
        {0xE0, 0, 0x40}, {0xB0, 123, 0}, {0xB0, 0, 0},  {0xC0, 44}};
    EXPECT_EQ(capture.Receive(restored.size(), std::chrono::seconds(5)), restored);

    auto* board = Find<PianoKeyboard>("Picture1");
    QTest::mouseClick(board, Qt::LeftButton, {}, PianoKeyboard::KeyRect(12).center());
    // A strike: the last key's note-off, then the note-on, both on channel 1.
    const auto next = capture.Receive(2, std::chrono::seconds(5));
    ASSERT_EQ(next.size(), 2u);
    EXPECT_EQ(next[0][0], 0x80);
    EXPECT_EQ(next[1][0], 0x90);
    EXPECT_TRUE(messages.empty());
}
