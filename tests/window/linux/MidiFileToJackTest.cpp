// A MIDI file made by mido, played through the window to a JACK port of a
// server of the test's own: the port gets the file's channel messages as
// mido reads them, in order; their times beside the file's are printed.
#include "WindowFixture.h"

#include "JackCapture.h"
#include "JackServerProcess.h"
#include "LinuxMidiPlatformAssembly.h"
#include "MidiFileMenu.h"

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

    // The end releases what the file used: All Notes Off on channels 1 and 10.
    const auto release = capture.Receive(2, std::chrono::seconds(5));
    ASSERT_EQ(release.size(), 2u);
    EXPECT_EQ(release[0], (JackCapture::Bytes{0xB0, 123, 0}));
    EXPECT_EQ(release[1], (JackCapture::Bytes{0xB9, 123, 0}));
}
