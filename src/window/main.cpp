#include "Form1.h"
#include "LibraryLog.h"
#include "MidiPlatformFactory.h"

#include <QApplication>

#include <filesystem>
#include <memory>

int main(int argc, char* argv[]) {
    // Library messages are captured, and libjack told never to start a
    // server, before any other thread exists.
    library_log::Install();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tonwick"));
    QApplication::setApplicationVersion(QStringLiteral("1.0"));

    // The data files lie beside the executable. The path is built from UTF-16,
    // so a folder with any name works (on Windows a narrow string would go
    // through the ANSI code page).
    const std::filesystem::path applicationDirectory = QCoreApplication::applicationDirPath().toStdU16String();
    const std::unique_ptr<MidiPlatform> platform = CreateMidiPlatform(applicationDirectory);

    Form1 window(*platform, applicationDirectory);
    window.show();
    return app.exec();
}
