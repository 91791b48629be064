#include "Form1.h"

#include "DeviceCombo.h"
#include "KeyPreview.h"
#include "MidiFileMenu.h"
#include "MidiInputMenu.h"
#include "MuteStrip.h"
#include "NoteName.h"
#include "PianoKeyboard.h"
#include "PostedCalls.h"
#include "ReportedText.h"
#include "TextFile.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QStringDecoder>
#include <QThread>
#include <QTimer>

#include <chrono>

namespace {

constexpr int DefaultInstrument = 44;
constexpr int DefaultTranspose = 36;
constexpr int DefaultVelocity = 63;
constexpr int DefaultLayout = 0;
constexpr int DefaultRange = 1;
constexpr std::chrono::milliseconds SongTick{150};

QString PathText(const std::filesystem::path& path) { return QString::fromStdU16String(path.u16string()); }

} // namespace

void ShowModalMessage(const QString& title, const QString& text) {
    // At start-up the window may be on screen but not yet active: the box
    // still belongs over it.
    QWidget* parent = QApplication::activeWindow();
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (parent) break;
        if (top->isVisible() && qobject_cast<Form1*>(top)) parent = top;
    }
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok, parent);
    box.exec();
}

Form1::Form1(MidiPlatform& platform, std::filesystem::path applicationDirectory, MessageReporter report,
             QWidget* parent)
    : QMainWindow(parent),
      applicationDirectory(std::move(applicationDirectory)),
      report(std::move(report)),
      midi(platform, [this](const std::string& text) { ReportMidiError(ReportedText(text)); }),
      Timer2([this] { return songPlayer.SongStep(); }, SongTick) {
    toWindow = new PostedCalls(this);
    BuildElements();
    files = std::make_unique<MidiFileMenu>(*this, *mnu_File, mnu_Close, midi, performance, this->report);
    inputMenu = std::make_unique<MidiInputMenu>(*this, midi, performance, this->applicationDirectory, this->report,
                                                quiet);
    keyPreview = new KeyPreview(this);
    ConnectHandlers();
    // Typed keys land on the board, where Space and Enter press nothing.
    Picture1->setFocus();
    Timer1->start(); // the button poll runs from the moment the window exists
}

// However the program ends, the device is closed and no note is left hanging;
// the song's clock stops first, so that nothing strikes after the close.
Form1::~Form1() {
    inputMenu.reset();
    files->StopPlaying();
    Timer2.Stop();
    midi.CloseDevice();
}

// The box that may be up keeps its reporter: it is still running. From here
// on nothing opens a device, changes the instrument or starts the clock, also
// a handler this end interrupted (a box's loop runs the end's request).
void Form1::ReleaseDeviceQuietly() {
    quiet = true;
    inputMenu->Silence();
    files->KeepForRecovery();
    Timer2.Stop();
    midi.CloseDevice();
}

// A failure met on the song clock's thread is shown by the window's thread,
// one box per failure as ever; the clock goes on meanwhile.
void Form1::ReportMidiError(const QString& text) {
    if (quiet) return;
    if (QThread::currentThread() != thread()) {
        toWindow->Post([this, text] { if (!quiet) report(windowTitle(), text); });
        return;
    }
    report(windowTitle(), text);
}

void Form1::ConnectHandlers() {
    connect(ComDevies, &QComboBox::activated, this, &Form1::OnDeviceChosen);
    connect(ComDevies, &DeviceCombo::aboutToOpen, this, &Form1::RefreshDeviceList);
    connect(ComSounds, &QComboBox::activated, this, &Form1::OnInstrumentChosen);
    connect(HScroll1, &QScrollBar::valueChanged, this, &Form1::OnTransposeChanged);
    connect(HScroll2, &QScrollBar::valueChanged, this, &Form1::OnVelocityChanged);
    connect(Timer1, &QTimer::timeout, this, &Form1::OnButtonPoll);
    connect(Command2, &QPushButton::clicked, this, &Form1::StartSong);
    connect(Command1, &QPushButton::clicked, this, &QWidget::close);
    connect(mnu_Close, &QAction::triggered, this, &QWidget::close);
    connect(Picture1, &PianoKeyboard::keyDraggedOver, this,
            [this](int key) { performance.StrikePointerKey(static_cast<std::int16_t>(key)); });
    connect(Label1, &MuteStrip::pointerMoved, this, [this] { performance.MuteAllKeys(); });
    connect(keyPreview, &KeyPreview::characterTyped, this, &Form1::OnCharacterTyped);
}

void Form1::StartUp() {
    ReportProblems(LoadKeyMap(keyMap, applicationDirectory));

    midi.ListDevices(*ComDevies);
    // The inputs are read on their own thread, so a box below does not hold them up.
    inputMenu->Refresh();
    SelectDeviceEntry(0); // with no device at all the list stays empty and nothing opens

    for (const std::string& text : LayoutTexts) Combo2->addItem(QString::fromStdString(text));
    Combo2->setCurrentIndex(DefaultLayout);
    for (const std::string& text : RangeTexts) Combo1->addItem(ListText(text));
    Combo1->setCurrentIndex(DefaultRange);

    LoadInstrumentNames();

    SetTransposeSlider(DefaultTranspose);
    HScroll2->setValue(DefaultVelocity);
    files->OfferRecovery();
    startUpDone = true;
}

void Form1::LoadInstrumentNames() {
    const std::filesystem::path path = applicationDirectory / "genmidi.txt";
    const std::optional<std::vector<std::string>> lines = ReadTextLines(path);
    if (!lines) {
        report(windowTitle(), tr("找不到乐器名称文件 %1").arg(PathText(path)));
        return;
    }
    // Each name as it is: fromUtf8 would drop a byte order mark starting one.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QStringList names;
    for (const std::string& line : *lines) names.append(utf8.decode(QByteArrayView(line.data(), std::ssize(line))));
    ComSounds->addItems(names);
    if (names.size() <= DefaultInstrument) {
        report(windowTitle(), tr("乐器名称文件 %1 只有 %2 行，无法选择第 %3 号乐器")
                                  .arg(PathText(path))
                                  .arg(names.size())
                                  .arg(DefaultInstrument));
        return;
    }
    SelectInstrumentEntry(DefaultInstrument);
}

void Form1::ReportProblems(const std::vector<std::string>& problems) {
    if (problems.empty()) return;
    QStringList lines;
    for (const std::string& problem : problems) lines << ReportedText(problem);
    report(windowTitle(), lines.join(QLatin1Char('\n')));
}

void Form1::SelectDeviceEntry(int index) {
    if (index < 0 || index >= ComDevies->count()) return;
    ComDevies->setCurrentIndex(index);
    OnDeviceChosen(index);
}

void Form1::SelectInstrumentEntry(int index) {
    if (index < 0 || index >= ComSounds->count()) return;
    ComSounds->setCurrentIndex(index);
    OnInstrumentChosen(index);
}

void Form1::SetTransposeSlider(int value) { HScroll1->setValue(value); }

// Reads the devices again so that a port started since shows up. The open
// device stays open and stays selected, found by its name (and id, should two
// share a name); a device that has gone is simply no longer listed.
void Form1::RefreshDeviceList() {
    const int selected = ComDevies->currentIndex();
    const QString name = ComDevies->currentText();
    const std::int32_t id = selected >= 0 ? ComDevies->ItemData(selected) : 0;
    midi.ListDevices(*ComDevies);
    int match = -1;
    for (int index = 0; selected >= 0 && index < ComDevies->count(); ++index) {
        if (ComDevies->itemText(index) != name) continue;
        if (ComDevies->ItemData(index) == id) {
            match = index;
            break;
        }
        if (match < 0) match = index;
    }
    ComDevies->setCurrentIndex(match);
}

// Both choices are one step among the song's, the pointer's and the keys'
// (the striking lock, then MidiOut's): a song step's messages all reach one
// device, and bank select and program change never land inside a step. A
// failure's box comes once the lock is let go.
void Form1::OnDeviceChosen(int index) {
    if (quiet) return;
    files->StopPlaying();
    // The item data is the device id, -1 being the built-in synthesizer.
    const auto id = static_cast<std::int16_t>(ComDevies->ItemData(index));
    performance.Act([&](PerformanceState&, NoteOutput&) {
        inputMenu->ReleaseHeldLocked(); // on the device that sounded it
        midi.OpenDevice(id, MidiOut::Report::Later);
    });
}

void Form1::OnInstrumentChosen(int index) {
    if (quiet) return;
    const auto program = static_cast<std::int16_t>(index);
    performance.Act([&](PerformanceState&, NoteOutput&) { midi.SetInstrument(0, 0, program, MidiOut::Report::Later); });
}

void Form1::OnTransposeChanged(int value) {
    performance.SetTranspose(static_cast<std::int16_t>(value));
    Label2->setText(NoteName(value % 12));
}

void Form1::OnVelocityChanged(int value) { performance.SetVelocity(static_cast<std::int16_t>(value)); }

void Form1::OnButtonPoll() { performance.PollButton(QGuiApplication::mouseButtons().testFlag(Qt::LeftButton)); }

void Form1::OnCharacterTyped(int code) {
    HandleTypedChar(performance, keyMap, code, Combo2->currentIndex(), Combo1->currentIndex());
}

void Form1::StartSong() {
    if (quiet) return;
    files->StopPlaying();
    ReportProblems(songPlayer.StartSong(applicationDirectory));
}

// The song's end comes on the clock's thread: the button comes back through
// the window's thread, unless a new song has started by then.
void Form1::SetPlayButtonEnabled(bool enabled) {
    if (QThread::currentThread() != thread()) {
        toWindow->Post([this] { Command2->setEnabled(!songPlayer.Playing()); });
        return;
    }
    Command2->setEnabled(enabled);
}

void Form1::SetSongClockEnabled(bool enabled) {
    if (enabled) {
        if (!quiet) Timer2.Start();
    } else {
        Timer2.Stop();
    }
}

void Form1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (startUpQueued) return;
    startUpQueued = true;
    // Runs from the event loop, after the window has been put on screen.
    QMetaObject::invokeMethod(this, &Form1::StartUp, Qt::QueuedConnection);
}

void Form1::closeEvent(QCloseEvent* event) {
    // An unsaved recording is settled first; cancelling keeps the window.
    if (!files->MayClose()) {
        event->ignore();
        return;
    }
    // Closing ends the program at once: no song step or poll runs after it.
    Timer1->stop();
    Timer2.Stop();
    inputMenu->Silence();
    midi.CloseDevice(); // does nothing once the device is closed
    event->accept();
    QCoreApplication::quit();
}
