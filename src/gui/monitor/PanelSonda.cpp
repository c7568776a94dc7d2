/*
 * Shows a probe reading or a state word on a coloured panel and collects the user's wishes for a
 * new value or state. Most setters store a property and call UpdateDisplay, which derives the
 * caption, the colours, the arrow position and the enabled popup entries from the state. An arrow
 * step changes the shown value at once and locks it against setValue; releasing the button raises
 * the request, and the lock ends when the owner takes that request back with
 * setRequestValue(false). A popup choice is only recorded in the request fields, so the state
 * itself changes through setState alone.
 */
#include "monitor/PanelSonda.h"

#include "settings/DisplayFormats.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>

#include <algorithm>

namespace {
// The panel's default look uses the classic desktop system colours: the
// inactive caption text (active probe), the button face (passive probe)
// and the inactive caption (probe off).
const QColor kInactiveCaptionText(212, 208, 200);
const QColor kButtonFace(240, 240, 240);
const QColor kInactiveCaption(128, 128, 128);
const QColor kMaroon(128, 0, 0);
// State words on the off and error backgrounds.
const QColor kStateWordColor(255, 255, 255);
// A stale reading: grey, dark on the light backgrounds and light on the
// error background, at least 3:1 against each.
const QColor kStaleOnLight(89, 89, 89);
const QColor kStaleOnDark(200, 200, 200);
constexpr int kUnitGap = 3;

constexpr int kArrowWidth = 16;
constexpr int kArrowMin = -300;
constexpr int kArrowMax = 1200;
constexpr int kRepeatDelayMs = 400;
constexpr int kRepeatIntervalMs = 80;

// Popup entries in order, with the state each one asks for ("on" and
// "activ" both ask for the active state).
constexpr TSondaState kEntryStates[] = {sOff, sActiv, sPasiv, sActiv};
constexpr int kEntryOff = 0;
constexpr int kEntryOn = 1;
constexpr int kEntryPasiv = 2;
constexpr int kEntryActiv = 3;
} // namespace

QString FormatProbeValue(int16_t value, uint8_t dp)
{
    // With DP 0 a value of 253 becomes " 253", padded on the left to four characters.
    if (dp < 1 || dp > 3)
        return QStringLiteral("%1").arg(value, 4);
    return formatFixedPoint(value, dp, displayFormats().decimalSeparator);
}

// ---- TUpDown -----------------------------------------------------------------

TUpDown::TUpDown(QWidget *parent)
    : QWidget(parent)
{
    m_repeat.setSingleShot(false);
    connect(&m_repeat, &QTimer::timeout, this, [this] {
        // The first timeout comes after the longer press delay of 400 ms; from here on the steps
        // follow every 80 ms.
        m_repeat.setInterval(kRepeatIntervalMs);
        step();
    });
}

void TUpDown::setRange(int min, int max)
{
    m_min = min;
    m_max = max;
    // Storing the position again pulls it into the new range. min must not be above max, as qBound
    // needs ordered bounds.
    setPosition(m_position);
}

void TUpDown::setPosition(int position)
{
    // No signal is sent from here, so the panel can move the arrows to a new reading without it
    // coming back as a user's step.
    m_position = qBound(m_min, position, m_max);
    update();
}

void TUpDown::step()
{
    const int next = qBound(m_min, m_position + m_direction * m_increment, m_max);
    if (next != m_position) {
        m_position = next;
        update();
    }
    // Sent even when the position is already at a limit and did not move; the receiver has to
    // compare positions itself.
    Q_EMIT clicked();
}

void TUpDown::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The direction stays fixed for the whole press, so the repeat goes on the same way even if
    // the mouse moves to the other half. At a height of 30, y = 14 steps up and y = 15 steps down.
    m_direction = event->position().y() < height() / 2.0 ? 1 : -1;
    step();
    m_repeat.start(kRepeatDelayMs);
}

void TUpDown::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The repeat ends before mouseUp() goes out, so no further step can follow the value the
    // receiver then picks up.
    m_repeat.stop();
    m_direction = 0;
    Q_EMIT mouseUp();
}

void TUpDown::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const int half = height() / 2;
    // The lower half takes the odd pixel: a height of 31 is split into 15 and 16.
    const QRect halves[] = {QRect(0, 0, width(), half), QRect(0, half, width(), height() - half)};
    const QStyle::PrimitiveElement arrows[] = {QStyle::PE_IndicatorArrowUp, QStyle::PE_IndicatorArrowDown};
    for (int i = 0; i < 2; ++i) {
        QStyleOption option;
        option.initFrom(this);
        option.rect = halves[i];
        if (m_direction == (i == 0 ? 1 : -1))
            option.state |= QStyle::State_Sunken;
        style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &option, &painter, this);
        style()->drawPrimitive(arrows[i], &option, &painter, this);
    }
}

// ---- TPanelSonda --------------------------------------------------------------

TPanelSonda::TPanelSonda(QWidget *parent)
    : QLabel(parent)
    , m_colorActive(kInactiveCaptionText)
    , m_colorPasive(kButtonFace)
    , m_colorOff(kInactiveCaption)
    , m_colorError(kMaroon)
    , m_readingColor(Qt::red)
    , m_items{QStringLiteral("off"), QStringLiteral("on"), QStringLiteral("pasiv"), QStringLiteral("activ"),
              QStringLiteral("error")}
{
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    setAlignment(Qt::AlignCenter);
    // Needed for the state colours to show: UpdateDisplay sets them as the palette's Window
    // colour, and this makes Qt fill the panel with it.
    setAutoFillBackground(true);
    resize(100, 30);
    QFont panelFont(QStringLiteral("System"));
    panelFont.setPointSize(20);
    panelFont.setBold(true);
    setFont(panelFont);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this] {
        if (m_popup)
            m_popup->popup(QCursor::pos());
    });
    UpdateDisplay();
}

TPanelSonda::~TPanelSonda() = default;

QColor TPanelSonda::backgroundColor() const
{
    return palette().color(QPalette::Window);
}

void TPanelSonda::setState(TSondaState state)
{
    if (state == m_state)
        return;
    m_state = state;
    UpdateDisplay();
}

void TPanelSonda::setValue(int16_t value)
{
    // While the user's own value is waiting to be taken over, incoming readings are dropped, or
    // they would overwrite it on the panel.
    if (m_valueLocked || value == m_value)
        return;
    m_value = value;
    UpdateDisplay();
}

void TPanelSonda::setDP(uint8_t dp)
{
    if (dp == m_dp)
        return;
    m_dp = dp;
    UpdateDisplay();
}

void TPanelSonda::setReadingColor(const QColor &color)
{
    setColor(m_readingColor, color);
}

void TPanelSonda::setStale(bool stale)
{
    if (stale == m_stale)
        return;
    m_stale = stale;
    UpdateDisplay();
}

void TPanelSonda::setUnit(const QString &unit)
{
    if (unit == m_unit)
        return;
    m_unit = unit;
    // The unit counts in sizeHint, so the layout must ask for the size again. The caption does not
    // contain the unit and needs no rebuilding.
    updateGeometry();
    update();
}

void TPanelSonda::setLabel(const QString &label)
{
    if (label == m_label)
        return;
    m_label = label;
    updateGeometry();
    update();
}

QFont TPanelSonda::smallFont() const
{
    QFont small = font();
    // Two fifths of the panel font, but at least 7 points: 20 points give 8. A font sized in
    // pixels reports -1 points and ends at 7 as well.
    small.setPointSizeF(std::max(7.0, font().pointSizeF() * 0.4));
    small.setBold(true);
    return small;
}

QSize TPanelSonda::sizeHint() const
{
    const QFontMetrics value(font());
    const QFontMetrics small(smallFont());
    const int frame = 2 * frameWidth();
    // Measured on a fixed wide sample instead of the current caption, so the panel does not change
    // its size as readings come in.
    int width = value.horizontalAdvance(QStringLiteral("-300.0")) + frame + 8;
    if (!m_unit.isEmpty())
        width += kUnitGap + small.horizontalAdvance(m_unit);
    int height = value.height() + frame + 2;
    if (!m_label.isEmpty())
        height += small.height();
    return QSize(std::max(100, width), std::max(30, height));
}

void TPanelSonda::paintEvent(QPaintEvent *event)
{
    // Without unit and label the plain QLabel painting is enough, as it centres the caption by
    // itself.
    if (m_unit.isEmpty() && m_label.isEmpty()) {
        QLabel::paintEvent(event);
        return;
    }
    // QLabel's painting is passed over here because it would draw the caption a second time,
    // centred without regard to the unit.
    QFrame::paintEvent(event);   // the bevel; the background is filled already
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    QRect area = contentsRect();
    const QFont small = smallFont();
    const QFontMetrics smallMetrics(small);
    if (!m_label.isEmpty()) {
        QRect labelArea = area;
        labelArea.setTop(area.bottom() - smallMetrics.height());
        painter.setFont(small);
        painter.drawText(labelArea, Qt::AlignHCenter | Qt::AlignBottom, m_label);
        area.setBottom(labelArea.top());
    }
    // The state words "off" and "error" are not measurements and get no unit.
    const bool reading = m_state == sActiv || m_state == sPasiv;
    const QString unit = reading ? m_unit : QString();
    const QFontMetrics valueMetrics(font());
    const int textWidth = valueMetrics.horizontalAdvance(text());
    const int unitWidth = unit.isEmpty() ? 0 : kUnitGap + smallMetrics.horizontalAdvance(unit);
    // Reading, gap and unit are centred as one block. With an area from 1 of width 98, a text of
    // 50 and a unit of 3 + 10, the text starts at 1 + 35 / 2 = 18.
    const int left = area.left() + (area.width() - textWidth - unitWidth) / 2;
    // The small unit is drawn on the same baseline as the large reading, so both stand on one
    // line.
    const int baseline = area.top() + (area.height() - valueMetrics.height()) / 2 + valueMetrics.ascent();
    painter.setFont(font());
    painter.drawText(QPoint(left, baseline), text());
    if (!unit.isEmpty()) {
        painter.setFont(small);
        painter.drawText(QPoint(left + textWidth + kUnitGap, baseline), unit);
    }
}

// The field is passed by reference, so one function does the compare, store and redraw for all the
// colour properties.
void TPanelSonda::setColor(QColor &field, const QColor &color)
{
    if (color == field)
        return;
    field = color;
    UpdateDisplay();
}

void TPanelSonda::setColorActive(const QColor &color) { setColor(m_colorActive, color); }
void TPanelSonda::setColorPasive(const QColor &color) { setColor(m_colorPasive, color); }
void TPanelSonda::setColorOff(const QColor &color) { setColor(m_colorOff, color); }
void TPanelSonda::setColorError(const QColor &color) { setColor(m_colorError, color); }

void TPanelSonda::setLockLevel(uint8_t level)
{
    if (level == m_lockLevel)
        return;
    m_lockLevel = level;
    applyLockLevel();
}

void TPanelSonda::applyLockLevel()
{
    // Levels 1 to 3 leave the panel usable, any other level disables it together with its arrows.
    // The "off" and "on" entries are visible from level 2 up.
    const bool enabled = m_lockLevel >= 1 && m_lockLevel <= 3;
    setEnabled(enabled);
    if (m_upDown)
        m_upDown->setEnabled(enabled);
    if (!enabled)
        return;
    const QList<QAction *> entries = popupEntries();
    // A menu given through setPopupMenu may hold fewer than two entries.
    if (entries.size() > kEntryOn) {
        const bool showSwitch = m_lockLevel >= 2;
        entries.at(kEntryOff)->setVisible(showSwitch);
        entries.at(kEntryOn)->setVisible(showSwitch);
    }
}

void TPanelSonda::setRequestValue(bool request)
{
    if (request == m_requestValue)
        return;
    m_requestValue = request;
    // Only a request that was really pending gets here: false without one returns above and leaves
    // the lock of a press still in progress alone.
    if (!request)
        m_valueLocked = false;
}

void TPanelSonda::setOptions(TSondaOptions options)
{
    if (options == m_options)
        return;
    m_options = options;
    // Deleting clears the QPointer, so without the option bit the panel is left with no arrows and
    // the null checks elsewhere hold. Arrows set through setUpDown are deleted here too.
    delete m_upDown;
    if (options & opEditValue)
        createUpDown();
    delete m_popup;
    if (options & opEditState)
        createPopup();
    update();
}

void TPanelSonda::createUpDown()
{
    m_upDown = new TUpDown(this);
    m_upDown->setGeometry(width() - kArrowWidth, 0, kArrowWidth, height());
    // The range must be set before the position: in the default range of 0 to 100 a value of 253
    // would be cut to 100.
    m_upDown->setRange(kArrowMin, kArrowMax);
    m_upDown->setIncrement(1);
    m_upDown->setPosition(m_value);
    connect(m_upDown, &TUpDown::clicked, this, &TPanelSonda::arrowsClicked);
    connect(m_upDown, &TUpDown::mouseUp, this, &TPanelSonda::arrowsReleased);
    // A child made after its parent is already on screen stays hidden until it is shown.
    m_upDown->show();
}

void TPanelSonda::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    // The arrows keep to the right edge at the full height.
    if (m_upDown)
        m_upDown->setGeometry(width() - kArrowWidth, 0, kArrowWidth, height());
}

void TPanelSonda::createPopup()
{
    m_popup = new QMenu(this);
    for (int i = 0; i < 4; ++i) {
        QAction *entry = m_popup->addAction(m_items.value(i));
        const TSondaState state = kEntryStates[i];
        // The state is captured by value, so each entry keeps its own after the loop has moved on.
        connect(entry, &QAction::triggered, this, [this, state] { stateChosen(state); });
    }
    const QList<QAction *> entries = popupEntries();
    entries.at(kEntryOn)->setEnabled(false);
    entries.at(kEntryActiv)->setEnabled(false);
}

void TPanelSonda::setItems(const QStringList &items)
{
    // Words 0 to 3 name the popup entries; word 0 is also the caption of the off state and word 4
    // that of the error state. A list that is too short gives empty texts.
    m_items = items;
    const QList<QAction *> entries = popupEntries();
    for (int i = 0; i < entries.size(); ++i)
        entries.at(i)->setText(m_items.value(i));
}

void TPanelSonda::setUpDown(TUpDown *upDown)
{
    if (upDown == m_upDown)
        return;
    m_upDown = upDown;
    if (m_upDown)
        m_upDown->setPosition(m_value);
}

void TPanelSonda::setPopupMenu(QMenu *menu)
{
    m_popup = menu;
}

QList<QAction *> TPanelSonda::popupEntries() const
{
    if (!m_popup)
        return {};
    // At most four entries, however long the menu is, so their indexes stay within kEntryStates
    // and the choosable array.
    return m_popup->actions().mid(0, 4);
}

void TPanelSonda::UpdateDisplay()
{
    QColor background;
    // Enabled popup entries "off", "on", "pasiv", "activ" for each state.
    bool choosable[4] = {};
    bool known = true;
    switch (m_state) {
    case sOff:
        setText(m_items.value(0));
        background = m_colorOff;
        // Both "on" and "activ" would ask for the active state; from off only "on" is offered,
        // from passive only "activ".
        choosable[kEntryOn] = true;
        break;
    case sPasiv:
        setText(FormatProbeValue(m_value, m_dp));
        background = m_colorPasive;
        choosable[kEntryOff] = choosable[kEntryActiv] = true;
        break;
    case sActiv:
        setText(FormatProbeValue(m_value, m_dp));
        background = m_colorActive;
        choosable[kEntryOff] = choosable[kEntryPasiv] = true;
        break;
    case sError:
        setText(m_items.value(4));
        background = m_colorError;
        choosable[kEntryOff] = choosable[kEntryPasiv] = true;
        break;
    default:
        // An unknown state leaves caption, colours and popup entries as they were.
        known = false;
        break;
    }
    if (known) {
        const bool reading = m_state == sPasiv || m_state == sActiv;
        QPalette look = palette();
        look.setColor(QPalette::Window, background);
        // For a stale reading the grey chosen below depends on the lightness of the background:
        // the default active colour, about 0.81, gets the dark grey, the maroon of the error
        // state, about 0.25, the light one.
        QColor textColor = reading ? m_readingColor : kStateWordColor;
        // The off state shows no reading, so nothing in it can be stale.
        if (m_stale && m_state != sOff)
            textColor = background.lightnessF() > 0.5 ? kStaleOnLight : kStaleOnDark;
        look.setColor(QPalette::WindowText, textColor);
        setPalette(look);
        // Keeps the arrows at the shown value, so that the next step starts from it.
        if (m_upDown && (m_state == sPasiv || m_state == sActiv))
            m_upDown->setPosition(m_value);
        const QList<QAction *> entries = popupEntries();
        for (int i = 0; i < entries.size(); ++i)
            entries.at(i)->setEnabled(choosable[i]);
    }
    update();
}

void TPanelSonda::arrowsClicked()
{
    // A click at the end of the range moves nothing and must not lock the value.
    if (!m_upDown || m_upDown->position() == m_value)
        return;
    // From 253, one step up locks the value and shows 254. The range set in createUpDown, -300 to
    // 1200, fits into int16_t.
    m_valueLocked = true;
    m_value = int16_t(m_upDown->position());
    UpdateDisplay();
}

void TPanelSonda::arrowsReleased()
{
    if (!m_upDown)
        return;
    setRequestValue(true);
    // Stored on every release, so if an earlier request is still pending the owner finds the
    // newest value.
    RequestedValue = m_value;
}

void TPanelSonda::stateChosen(TSondaState state)
{
    RequestState = true;
    RequestedState = state;
}
