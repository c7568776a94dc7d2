/*
 * Builds the settings box and keeps its controls in step with the workbench's parameters. An
 * operator's change runs from the control through its handler to Bench.changeParam; a parameter
 * the workbench reports comes back through ShowParam, which sets the control. Parameters 3 to 7
 * find their slider by index alone, so kTracks and the pointer arrays must all keep the same
 * order. buildParamControls has to run before the other methods touch a control.
 */
#include "window/FormConfigZudured.h"

#include "device/ParamFormat.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>

namespace {
constexpr int kIndexVersion = 1;
constexpr int kIndexRevision = 2;
constexpr int kIndexSendCR = 8;
// Parameter number of the first slider. An index minus this gives the place in the arrays: 5 - 3 =
// 2, which is TrackBright.
constexpr int kFirstSetting = 3;

// One slider row of the box. The limits and the initial value are raw parameter values;
// ParamValueText turns them into the text shown.
struct TrackSpec {
    const char *name;
    const char *caption;
    const char *valueName;
    int min, max, initial;
};
// Parameters 3 to 7 in their order in the box.
constexpr TrackSpec kTracks[] = {
    {"TrackSpeedBright", "SpeedBright", "LabelValSpeedBright", 10, 200, 20},
    {"TrackSpeedScroll", "SpeedScroll", "LabelValSpeedScroll", 10, 200, 75},
    {"TrackBright", "Brightness", "LabelValBrightness", 0, 11, 0},
    {"TrackDelayTX", "DelayTX", "LabelValDelayTX", 0, 100, 15},
    {"TrackTimeOutRX", "TimeOut RX", "LabelValTimeOutRX", 0, 100, 20},
};
} // namespace

void TFormConfigZudured::buildParamControls()
{
    // Rows of caption, control and value, sized by the desktop's font.
    auto *grid = new QGridLayout(GroupBoxSetting);
    grid->setColumnStretch(1, 1);
    auto *versionLabel = new QLabel(QStringLiteral("Version"), GroupBoxSetting);
    LabeledVersion = new QLineEdit(GroupBoxSetting);
    LabeledVersion->setObjectName(QStringLiteral("LabeledVersion"));
    LabeledVersion->setMaximumWidth(LabeledVersion->fontMetrics().horizontalAdvance(QStringLiteral("000.00")) + 16);
    grid->addWidget(versionLabel, 0, 0);
    grid->addWidget(LabeledVersion, 0, 1, Qt::AlignLeft);
    LabeledVersion->setReadOnly(true);
    LabeledVersion->installEventFilter(this);
    versionLabel->setBuddy(LabeledVersion);

    // Addresses of the member pointers, so that the loop can fill them in. Row i belongs to
    // parameter kFirstSetting + i, hence the order of kTracks.
    QSlider **tracks[] = {&TrackSpeedBright, &TrackSpeedScroll, &TrackBright, &TrackDelayTX, &TrackTimeOutRX};
    QLabel **values[] = {&LabelValSpeedBright, &LabelValSpeedScroll, &LabelValBrightness, &LabelValDelayTX,
                         &LabelValTimeOutRX};
    // Room for the longest value text, so that it never moves the track;
    // measured once, the value fields being labels of one box.
    int valueWidth = -1;
    for (int i = 0; i < 5; ++i) {
        const TrackSpec &row = kTracks[i];
        auto *caption = new QLabel(QLatin1String(row.caption), GroupBoxSetting);
        QSlider *track = new QSlider(Qt::Horizontal, GroupBoxSetting);
        track->setObjectName(QLatin1String(row.name));
        track->setMinimumWidth(140);
        caption->setBuddy(track);
        track->setRange(row.min, row.max);
        // Set before the handlers are connected, so the initial values do not reach
        // Bench.changeParam as if the operator had chosen them.
        track->setValue(row.initial);
        // The first text has to be given here, since no handler is connected yet to write it.
        QLabel *value = new QLabel(ParamValueText(uint8_t(kFirstSetting + i), row.initial), GroupBoxSetting);
        value->setObjectName(QLatin1String(row.valueName));
        if (valueWidth < 0)
            valueWidth = value->fontMetrics().horizontalAdvance(QStringLiteral("400 ms")) + 4;
        value->setMinimumWidth(valueWidth);
        grid->addWidget(caption, i + 1, 0);
        grid->addWidget(track, i + 1, 1);
        grid->addWidget(value, i + 1, 2);
        *tracks[i] = track;
        *values[i] = value;
    }

    CheckBoxCR = new QCheckBox(QStringLiteral("Send CR"), GroupBoxSetting);
    CheckBoxCR->setObjectName(QStringLiteral("CheckBoxCR"));
    // Row 6 follows the version in row 0 and the sliders in rows 1 to 5.
    grid->addWidget(CheckBoxCR, 6, 0, 1, 3);

    // Programmatic changes (ShowParam) run the handlers as the operator's do.
    const auto onChange = [this](QSlider *track, void (TFormConfigZudured::*handler)()) {
        // QSlider emits valueChanged only when the value differs, so setting a slider to the value
        // it already has runs no handler and the path between control and workbench comes to rest.
        connect(track, &QSlider::valueChanged, this, [this, handler] { runGuarded([this, handler] { (this->*handler)(); }); });
    };
    onChange(TrackSpeedBright, &TFormConfigZudured::TrackSpeedBrightChange);
    onChange(TrackSpeedScroll, &TFormConfigZudured::TrackSpeedScrollChange);
    onChange(TrackBright, &TFormConfigZudured::TrackBrightChange);
    onChange(TrackDelayTX, &TFormConfigZudured::TrackDelayXChange);
    onChange(TrackTimeOutRX, &TFormConfigZudured::TrackTimeOutRXChange);
    connect(CheckBoxCR, &QCheckBox::toggled, this, [this] { runGuarded([this] { CheckBoxCRClick(); }); });

    onTriggered(MParamRead, &TFormConfigZudured::MParamReadClick);
    onTriggered(PMRead, &TFormConfigZudured::MParamReadClick);
    onTriggered(MParamWrite, &TFormConfigZudured::MParamWriteClick);
    onTriggered(PMWrite, &TFormConfigZudured::MParamWriteClick);
}

// The version text needs two parameters but is written only when the revision, index 2, is
// reported. Index 1 alone changes nothing on screen, so its value must already be in ParamTable by
// then.
void TFormConfigZudured::ShowParam(uint8_t index)
{
    if (index == kIndexRevision) {
        LabeledVersion->setText(VersionText(ParamTable[kIndexVersion], ParamTable[kIndexRevision]));
        return;
    }
    QSlider *tracks[] = {TrackSpeedBright, TrackSpeedScroll, TrackBright, TrackDelayTX, TrackTimeOutRX};
    // QSlider clamps to its range: a 250 for parameter 3 puts the slider at 200, and if that moves
    // it, the handler passes on 200.
    if (index >= kFirstSetting && index < kIndexSendCR)
        tracks[index - kFirstSetting]->setValue(ParamTable[index]);
    else if (index == kIndexSendCR)
        CheckBoxCR->setChecked(ParamTable[index] != 0);
}

// Shared by the five slider handlers. The index must be 3 to 7, as it is used for the arrays
// unchecked; 4 gives place 1, TrackSpeedScroll and its label. The value is read from the slider,
// so it is already within the slider's limits.
void TFormConfigZudured::paramTrackChanged(uint8_t index)
{
    QSlider *tracks[] = {TrackSpeedBright, TrackSpeedScroll, TrackBright, TrackDelayTX, TrackTimeOutRX};
    QLabel *values[] = {LabelValSpeedBright, LabelValSpeedScroll, LabelValBrightness, LabelValDelayTX, LabelValTimeOutRX};
    const int value = tracks[index - kFirstSetting]->value();
    values[index - kFirstSetting]->setText(ParamValueText(index, value));
    Bench.changeParam(index, value);
}

// This handler and the four after it differ only in the parameter number, which must match their
// slider's place in the arrays.
void TFormConfigZudured::TrackSpeedBrightChange()
{
    paramTrackChanged(3);
}

void TFormConfigZudured::TrackSpeedScrollChange()
{
    paramTrackChanged(4);
}

void TFormConfigZudured::TrackBrightChange()
{
    paramTrackChanged(5);
}

void TFormConfigZudured::TrackDelayXChange()
{
    paramTrackChanged(6);
}

void TFormConfigZudured::TrackTimeOutRXChange()
{
    paramTrackChanged(7);
}

// Passes on only 1 or 0, while ShowParam takes any nonzero value as checked.
void TFormConfigZudured::CheckBoxCRClick()
{
    Bench.changeParam(kIndexSendCR, CheckBoxCR->isChecked() ? 1 : 0);
}

void TFormConfigZudured::MParamReadClick()
{
    Bench.readParams();
}

void TFormConfigZudured::MParamWriteClick()
{
    Bench.writeParams();
}
