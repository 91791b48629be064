// The window's thread does what users do while every other thread of the
// program runs: the song clock, a MIDI file's player, the platform's opening
// thread, the JACK session's reader, libjack's process and notification
// threads, and the synthesizer rendering in JACK's process callback. Written
// for the ThreadSanitizer pass, which reports any two accesses of these
// threads that nothing orders; every pass checks that it all ends with no
// box and that the choices took effect.
#include "RecordingFixture.h"

#include "JackCapture.h"
#include "JackServerProcess.h"
#include "LinuxMidiPlatformAssembly.h"
#include "PostedCalls.h"
#include "StandardMidiFileWriter.h"
#include "TestSoundFont.h"

#include <QAction>
#include <QFile>
#include <QPushButton>
#include <QScopeGuard>

#include <functional>
#include <string>
#include <vector>

namespace {

// Half a second of notes on two channels, with a program change: the file
// plays on while the window acts, and is started again once it has ended.
std::string ShortFile() {
    std::vector<MidiFileEvent> events = {{0, 0xC1, 19, 0}};
    for (int i = 0; i < 10; ++i) {
        const std::int64_t at = i * 50'000;
        const auto note = static_cast<std::uint8_t>(60 + i);
        events.push_back({at, 0x91, note, 90});
        events.push_back({at, 0x99, 42, 70});
        events.push_back({at + 40'000, 0x81, note, 0});
    }
    return StandardMidiFile(events);
}

TEST_F(RecordingFixture, EveryThreadRunsWhileTheWindowActsAsAUserDoes) {
    JackServerProcess server;
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;
    PostedCalls toWindow(nullptr);
    // The window and its platform go before the server stops.
    const auto closeFirst = qScopeGuard([this] {
        window.reset();
        systemPlatform.reset();
    });
    JackCapture port("tonwick-user");
    // As the program makes it: devices open on the opening thread, late
    // failures come back through the event loop; the synthesizer plays
    // through JACK, so its rendering runs in JACK's process callback.
    systemPlatform = CreateLinuxMidiPlatform(std::vector<std::filesystem::path>{TestSoundFont}, {"jack"},
                                             [&toWindow](std::function<void()> task) { toWindow.Post(std::move(task)); });
    OpenWithDialogs(*systemPlatform);
    answer = QMessageBox::Discard;
    saveName = Scratch(QStringLiteral("take.mid"));
    const QString file = Scratch(QStringLiteral("short.mid"));
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        const std::string bytes = ShortFile();
        out.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }
    window->SongTimer().SetPeriod(std::chrono::milliseconds(15));

    auto* devices = Find<QComboBox>("ComDevies");
    auto* play = Find<QPushButton>("Command2");
    auto* board = Find<PianoKeyboard>("Picture1");
    auto* transpose = Find<QScrollBar>("HScroll1");
    const int synthesizer = 0;
    // The list is read again each time it opens; a busy server may take a
    // moment to show the port to the platform's session.
    int portEntry = -1;
    const bool listed = QTest::qWaitFor([&] {
        devices->showPopup();
        devices->hidePopup();
        portEntry = devices->findText(QString::fromStdString(port.PortName()));
        return portEntry >= 0;
    }, 10000);
    QStringList entries;
    for (int i = 0; i < devices->count(); ++i) entries << devices->itemText(i);
    ASSERT_TRUE(listed) << entries.join(", ").toStdString();
    const auto click = [&](int key) {
        const QPoint at = board->mapTo(window.get(), PianoKeyboard::KeyRect(key).center());
        QTest::mousePress(window->windowHandle(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, {}, at);
    };

    const std::vector<std::function<void(int)>> acts = {
        [&](int) { QTest::mouseClick(play, Qt::LeftButton); },
        [&](int round) { window->SelectDeviceEntry(round % 3 ? synthesizer : portEntry); },
        [&](int round) { window->SelectInstrumentEntry(round % 30); },
        [&](int round) { click(round % 40); },
        [&](int) { QTest::keyClick(board, Qt::Key_5); },
        [&](int) { Files().PlayFile(file); },
        [&](int) { Files().RecordAction()->trigger(); },
        [&](int round) { transpose->setValue(30 + round % 10); },
        [&](int) {
            devices->showPopup(); // reads the devices again
            devices->hidePopup();
        },
        [&](int round) {
            if (round % 2) Files().StopAction()->trigger();
            else Files().SavePerformance();
        },
    };
    int round = 0;
    for (; round < 20 * static_cast<int>(acts.size()); ++round) {
        acts[static_cast<std::size_t>(round) % acts.size()](round / static_cast<int>(acts.size()));
        QTest::qWait(5);
    }
    EXPECT_TRUE(messages.empty()) << messages.front().toStdString();

    // Power, with the port chosen last open and a key sounding on it (whether
    // a JACK peer hears the first messages after an open is the plain pass's
    // to check: under ThreadSanitizer a new client's first cycles come late).
    window->SelectDeviceEntry(portEntry);
    WaitForRestrike();
    QTest::keyClick(board, Qt::Key_5);
    QTest::mouseClick(Find<QPushButton>("Command1"), Qt::LeftButton);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(Files().PlayingFile());
    EXPECT_TRUE(messages.empty()) << messages.front().toStdString();
}

} // namespace
