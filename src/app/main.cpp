#include "BoundedEnd.h"
#include "DisplayCheck.h"
#include "Form1.h"
#include "LanguageOption.h"
#include "MidiPlatformFactory.h"
#include "PostedCalls.h"
#include "ProgramEnd.h"
#include "VersionAndHelp.h"

#include <QApplication>
#include <QLocale>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>

int main(int argc, char* argv[]) {
    if (const std::optional<int> exitCode = AnswerVersionOrHelp(argc, argv)) return *exitCode;
    const LanguageOption language = ReadLanguageOption(argc, argv);
    if (!language.valid) {
        std::fputs("tonwick: --lang takes zh or en\n", stderr);
        return 2;
    }
    // Before any other thread exists (see PrepareMidiPlatform).
    PrepareMidiPlatform();
    auto displayCheck = std::make_unique<DisplayCheck>();
    QApplication app(argc, argv);
    displayCheck.reset();
    UseLanguage(language.language.value_or(LanguageFor(QLocale::system().uiLanguages())));
    QApplication::setApplicationName(QStringLiteral("Tonwick"));
    QApplication::setApplicationVersion(QStringLiteral("1.0"));

    // The data files lie beside the executable. The path is built from UTF-16,
    // so a folder with any name works (on Windows a narrow string would go
    // through the ANSI code page).
    const std::filesystem::path applicationDirectory = QCoreApplication::applicationDirPath().toStdU16String();
    // Devices may open in the background; a late failure comes back through
    // the event loop, so its box shows on the window's thread.
    auto* toWindow = new PostedCalls(&app);
    std::unique_ptr<MidiPlatform> platform = CreateMidiPlatform(
        applicationDirectory, [toWindow](std::function<void()> task) { toWindow->Post(std::move(task)); });

    int exitCode = 0;
    {
        Form1 window(*platform, applicationDirectory);
        window.show();
        // Signals, the console's events, the session's end, exit() from the toolkit.
        ProgramEnd end([&window] { window.ReleaseDeviceQuietly(); }, platform);
        // The MIDI libraries load once the window is on screen; the exit hook
        // comes after them, so that it runs before their own exit handlers.
        QMetaObject::invokeMethod(
            &app,
            [&] {
                platform->Load();
                end.ArmExitHook();
            },
            Qt::QueuedConnection);
        exitCode = app.exec();
    }
    // The window has closed its device; the platform closes what is still
    // open on the thread that opened it, and the end waits for that.
    return EndPlatformWithin(std::move(platform), std::chrono::seconds(5), exitCode);
}
