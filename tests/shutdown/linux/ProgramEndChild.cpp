// The program as ProgramEndTest runs it in a child process: the window over
// the Linux platform with the program's own ending (ProgramEnd), as main
// builds them. It chooses the JACK port named in argv[1]; SIGUSR2 makes it
// strike a key (the parent sends it once the port is connected, and again
// until it hears the note), SIGUSR1
// makes it call exit(1) from the event loop, as Qt's X11 plugin does when
// the display connection breaks. Once the port is chosen, a failure is shown
// as a modal box nobody answers: it prints "box:" and holds until the
// program ends.
#include "Form1.h"
#include "LibraryLog.h"
#include "LinuxMidiPlatformAssembly.h"
#include "ProgramEnd.h"

#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

volatile std::sig_atomic_t strikeAsked = 0;
volatile std::sig_atomic_t exitAsked = 0;

void OnSignal(int signal) { (signal == SIGUSR2 ? strikeAsked : exitAsked) = 1; }

} // namespace

int main(int argc, char* argv[]) {
    library_log::Install();
    QApplication app(argc, argv);
    if (argc < 2) return 2;
    const QString portName = QString::fromLocal8Bit(argv[1]);
    std::signal(SIGUSR1, OnSignal);
    std::signal(SIGUSR2, OnSignal);

    std::unique_ptr<MidiPlatform> platform =
        CreateLinuxMidiPlatform(std::vector<std::filesystem::path>{}, {}, [&app](std::function<void()> task) {
            QMetaObject::invokeMethod(&app, std::move(task), Qt::QueuedConnection);
        });
    // No soundfont: start-up's synthesizer box is only printed.
    bool chosen = false;
    Form1 window(*platform, TONWICK_DATA_DIR, [&chosen](const QString&, const QString& text) {
        std::fprintf(stderr, "box: %s\n", qUtf8Printable(text));
        if (!chosen) return;
        QEventLoop box;
        box.exec();
    });
    window.show();
    ProgramEnd end([&window] { window.ReleaseDeviceQuietly(); }, platform);

    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!chosen && window.StartUpDone()) {
            auto* devices = window.findChild<QComboBox*>(QStringLiteral("ComDevies"));
            const int index = devices->findText(portName);
            if (index < 0) {
                std::fprintf(stderr, "port %s not listed\n", qUtf8Printable(portName));
                std::_Exit(3);
            }
            window.SelectDeviceEntry(index);
            chosen = true;
            // As main does: once the start-up's listing has met JACK, so
            // that libjack's own exit handlers come before the hook.
            end.ArmExitHook();
        }
        if (chosen && strikeAsked && window.Performance().RestrikeAllowed()) {
            strikeAsked = 0;
            QWidget* focus = QApplication::focusWidget();
            QTest::keyClick(focus ? focus : &window, Qt::Key_5);
        }
        if (exitAsked) std::exit(1);
    });
    poll.start(10);
    return app.exec();
}
