// The names and descriptions screen readers give the window's elements. The
// captions on screen stay as they are: a list or slider is named by the
// caption beside it, without its colon.
#include "DeviceCombo.h"
#include "Form1.h"
#include "MuteStrip.h"
#include "PianoKeyboard.h"
#include "WindowAccessibility.h"

#include <QComboBox>
#include <QScrollBar>

void Form1::NameElements() {
    InstallWindowAccessibility();

    ComDevies->setAccessibleName(tr("设备"));
    ComSounds->setAccessibleName(tr("乐器"));
    HScroll1->setAccessibleName(tr("音调"));
    HScroll2->setAccessibleName(tr("音量"));
    // The two lists under the board have no caption: the key layout and the
    // range the computer keys play in.
    Combo2->setAccessibleName(tr("键位"));
    Combo1->setAccessibleName(tr("音域"));

    Picture1->setAccessibleName(tr("钢琴键盘"));
    Picture1->setAccessibleDescription(tr("65 个键，用电脑键盘或各键的按下动作弹奏"));
    Label1->setAccessibleName(tr("消音板"));
    Label1->setAccessibleDescription(tr("停止所有正在响的音"));

    // The keys are named for the pitch they sound, which the transposition sets.
    connect(HScroll1, &QScrollBar::valueChanged, Picture1, &PianoKeyboard::NameKeysFrom);
}
