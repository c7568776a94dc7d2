/*
 * Lets the user pick a range of days, loads its log rows and shows them in a chart with a
 * read-out, a live mode and export to picture or CSV. A choice of range passes through
 * rangeChoiceChanged, showRange and reload, which refills m_data and hands the chart a pointer to
 * it. New lines go through appendLine into the same m_data and are drawn at once. The footer and
 * the chart's empty text follow from m_data after each load or new line.
 */
#include "trends/TrendsWindow.h"

#include "trends/TrendChart.h"
#include "trends/TrendChartView.h"
#include "common/CloseKeys.h"
#include "common/UiServices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {
constexpr int kDefaultLiveSeconds = 10;
// An entry's position is cast to and from trends::RangeChoice, so this order must agree with the
// enum's values.
const char *const kChoices[] = {"Today", "Last 7 days", "Last 30 days", "From/To"};

// Rounds to one decimal, so 21.46 reads as 21.5; NaN marks a reading that has no number and shows
// as "error".
QString readingText(double v, const char *unit)
{
    return std::isnan(v) ? QStringLiteral("error") : QString::number(v, 'f', 1) + QString::fromUtf8(unit);
}

bool readingOf(const QString &caption, double &value)
{
    // Held in a variable because the parser works on pointers into these bytes.
    const QByteArray bytes = caption.toLatin1();
    return trends::parseReading(bytes.constData(), bytes.constData() + bytes.size(), value);
}
} // namespace

TrendsWindow::TrendsWindow(UiServices &ui, TrendsSource source, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_ui(ui)
    , m_source(std::move(source))
    , m_chart(new TrendChart)
    , m_view(new TrendChartView(m_chart, this))
    , m_liveTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("FormTrends"));
    setWindowTitle(QStringLiteral("Trends"));
    resize(960, 560);
    buildControls();
    connect(m_view, &TrendChartView::hovered, this, &TrendsWindow::showReadout);
    connect(m_liveTimer, &QTimer::timeout, this, &TrendsWindow::liveTick);
    closekeys::add(*this);
    // Has to come last: it loads and draws at once and so needs the controls, the chart and the
    // view.
    setRange(trends::RangeChoice::Today);
}

void TrendsWindow::buildControls()
{
    m_rangeBox = new QComboBox(this);
    m_rangeBox->setObjectName(QStringLiteral("ComboBoxRange"));
    for (const char *choice : kChoices)
        m_rangeBox->addItem(QLatin1String(choice));
    m_fromEdit = new QDateEdit(QDate::currentDate(), this);
    m_toEdit = new QDateEdit(QDate::currentDate(), this);
    for (QDateEdit *edit : {m_fromEdit, m_toEdit}) {
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        edit->setEnabled(false);
        connect(edit, &QDateEdit::dateChanged, this, [this] {
            // Under the other choices the dates are a result, not an input, so only From/To reacts
            // to them.
            if (m_rangeBox->currentIndex() == int(trends::RangeChoice::Chosen))
                rangeChoiceChanged();
        });
    }
    connect(m_rangeBox, &QComboBox::currentIndexChanged, this, &TrendsWindow::rangeChoiceChanged);

    auto *reset = new QPushButton(QStringLiteral("Reset zoom"), this);
    connect(reset, &QPushButton::clicked, m_chart, &TrendChart::resetZoom);

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Range:"), this));
    top->addWidget(m_rangeBox);
    top->addWidget(m_fromEdit);
    top->addWidget(new QLabel(QStringLiteral("to"), this));
    top->addWidget(m_toEdit);
    top->addWidget(reset);
    top->addSpacing(12);
    // The order must match TrendChart::Reading, since the loop index is cast to it.
    const char *const names[] = {"Temp", "RH", "EMC"};
    for (int r = 0; r < TrendChart::kReadings; ++r) {
        auto *box = new QCheckBox(QLatin1String(names[r]), this);
        box->setObjectName(QStringLiteral("CheckBox") + QLatin1String(names[r]));
        box->setChecked(true);
        connect(box, &QCheckBox::toggled, this, [this, r](bool on) {
            m_chart->setReadingVisible(TrendChart::Reading(r), on);
        });
        top->addWidget(box);
    }
    top->addStretch();

    m_liveBox = new QCheckBox(QStringLiteral("Live"), this);
    m_liveBox->setObjectName(QStringLiteral("CheckBoxLive"));
    m_liveBox->setToolTip(QStringLiteral("While logging is off, read the measurements every few seconds"));
    m_liveSeconds = new QSpinBox(this);
    m_liveSeconds->setRange(1, 3600);
    m_liveSeconds->setValue(kDefaultLiveSeconds);
    m_liveSeconds->setSuffix(QStringLiteral(" s"));
    // The spin box got its value before its signal was connected, so the first interval is set by
    // hand.
    m_liveTimer->setInterval(kDefaultLiveSeconds * 1000);
    connect(m_liveSeconds, &QSpinBox::valueChanged, this, [this](int s) { m_liveTimer->setInterval(s * 1000); });
    connect(m_liveBox, &QCheckBox::toggled, this, [this](bool on) {
        // Starting the timer takes no reading yet; the first follows after one full interval.
        if (on)
            m_liveTimer->start();
        else
            m_liveTimer->stop();
    });
    auto *savePicture = new QPushButton(QStringLiteral("Save picture"), this);
    auto *exportCsv = new QPushButton(QStringLiteral("Export CSV"), this);
    connect(savePicture, &QPushButton::clicked, this, &TrendsWindow::savePictureClick);
    connect(exportCsv, &QPushButton::clicked, this, &TrendsWindow::exportCsvClick);

    m_readout = new QLabel(this);
    m_readout->setObjectName(QStringLiteral("LabelReadout"));
    // A long path (after an export) must not widen the window.
    m_readout->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_skipped = new QLabel(this);
    m_skipped->setObjectName(QStringLiteral("LabelSkipped"));
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_readout, 1);
    bottom->addWidget(m_skipped);
    bottom->addSpacing(12);
    bottom->addWidget(m_liveBox);
    bottom->addWidget(m_liveSeconds);
    bottom->addWidget(savePicture);
    bottom->addWidget(exportCsv);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_view, 1);
    layout->addLayout(bottom);
}

void TrendsWindow::rangeChoiceChanged()
{
    const auto choice = trends::RangeChoice(m_rangeBox->currentIndex());
    const bool chosen = choice == trends::RangeChoice::Chosen;
    m_fromEdit->setEnabled(chosen);
    m_toEdit->setEnabled(chosen);
    // The dates are read here, before showRange writes the resulting range back into the same
    // fields.
    m_range = trends::dayRange(choice, QDate::currentDate(), m_fromEdit->date(), m_toEdit->date());
    showRange();
}

void TrendsWindow::showRange()
{
    // The date fields show the days of every choice.
    {
        // Without the blockers, setting the first date under From/To would start
        // rangeChoiceChanged again while the second field still held its old day. They end with
        // this block, before the load.
        const QSignalBlocker quietFrom(m_fromEdit), quietTo(m_toEdit);
        m_fromEdit->setDate(m_range.from);
        m_toEdit->setDate(m_range.to);
    }
    reload();
}

void TrendsWindow::setRange(trends::RangeChoice choice, const QDate &from, const QDate &to)
{
    {
        const QSignalBlocker quietFrom(m_fromEdit), quietTo(m_toEdit);
        // A date left out is invalid and leaves its field as it was.
        if (from.isValid())
            m_fromEdit->setDate(from);
        if (to.isValid())
            m_toEdit->setDate(to);
    }
    // The box would emit nothing if the choice were already current, and would start a load of its
    // own if it were not. Muting it and calling rangeChoiceChanged directly gives exactly one load
    // in both cases.
    const QSignalBlocker quiet(m_rangeBox);
    m_rangeBox->setCurrentIndex(int(choice));
    rangeChoiceChanged();
}

void TrendsWindow::reload()
{
    const QString logFile = m_source.logFile();
    // Assigned in place, so the pointer the chart already holds stays valid, though the rows
    // behind it are replaced.
    m_data = trends::loadRange(logFile, m_range.from, m_range.to);
    m_chart->setTitle(trends::chartTitle(logFile, m_range));
    // The end is the start of the day after the last one, so that the last day is shown in full.
    // setData also drops the current zoom.
    m_chart->setData(&m_data, trends::dayStartMs(m_range.from), trends::dayStartMs(m_range.to.addDays(1)));
    updateFooter();
}

// Adds one line to the loaded rows if it falls in the range. Unreadable readings or a time before
// the last row count as skipped, while a line outside the range or one already loaded is passed
// over without being counted.
void TrendsWindow::appendLine(const QDateTime &when, const QString &temp, const QString &rh, const QString &emc)
{
    // Ranges that end today move on at midnight (the new day's file may
    // already hold this line).
    const auto choice = trends::RangeChoice(m_rangeBox->currentIndex());
    if (choice != trends::RangeChoice::Chosen && when.date() > m_range.to) {
        m_range = trends::dayRange(choice, when.date());
        // Reloads for the new days and then goes on, so the line is still added if the load did
        // not bring it.
        showRange();
    }
    if (when.date() < m_range.from || when.date() > m_range.to)
        return;
    double values[3];
    const qint64 ms = when.toMSecsSinceEpoch();
    // Catches a line that the reload above has already read from the file. A gap row at the same
    // time does not count as a duplicate, as it is replaced below.
    if (!m_data.time.empty() && ms == m_data.time.back() && !m_data.isGap(m_data.size() - 1))
        return;
    if (!readingOf(temp, values[0]) || !readingOf(rh, values[1]) || !readingOf(emc, values[2])
        || (!m_data.time.empty() && ms < m_data.time.back())) {
        ++m_data.skipped;
    } else {
        // A gap row at the day's midnight stands for "no file yet"; the
        // day's first line takes its place.
        if (!m_data.time.empty() && m_data.isGap(m_data.size() - 1)
            && m_data.time.back() == trends::dayStartMs(when.date()))
            m_data.dropLast();
        m_data.append(ms, float(values[0]), float(values[1]), float(values[2]));
        // Draws into the range now shown, so a zoom and the value axes stay as the user left them.
        m_chart->redraw();
    }
    updateFooter();
}

void TrendsWindow::liveTick()
{
    // While the log runs, its lines arrive on their own.
    if (m_source.loggingOn())
        return;
    QString temp, rh, emc;
    // A failed reading leaves out this tick, adds no row and shows no message; the timer simply
    // tries again.
    if (m_source.readNow(temp, rh, emc))
        appendLine(QDateTime::currentDateTime(), temp, rh, emc);
}

void TrendsWindow::showReadout(qint64 ms)
{
    if (ms < 0 || m_data.time.empty()) {
        m_readout->clear();
        return;
    }
    // Picks the row nearest in time. With rows at 1000 and 1600 and ms = 1250, the search finds
    // 1600, but the earlier row is 250 away against 350 and wins. A tie keeps the later row, and a
    // time past the end takes the last.
    const auto it = std::lower_bound(m_data.time.begin(), m_data.time.end(), ms);
    size_t row = size_t(it - m_data.time.begin());
    if (row == m_data.size() || (row > 0 && ms - m_data.time[row - 1] < m_data.time[row] - ms))
        row = row > 0 ? row - 1 : 0;
    const QString when = QDateTime::fromMSecsSinceEpoch(m_data.time[row]).toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    // A gap row can be the nearest one too, and has no values to show.
    if (m_data.isGap(row)) {
        m_readout->setText(when + QStringLiteral("   no readings"));
        return;
    }
    m_readout->setText(QStringLiteral("%1   Temp %2   RH %3   EMC %4")
                           .arg(when, readingText(m_data.temp[row], " °C"), readingText(m_data.rh[row], " %"),
                                readingText(m_data.emc[row], " %")));
}

void TrendsWindow::updateFooter()
{
    m_skipped->setText(m_data.skipped == 1 ? QStringLiteral("1 line skipped")
                                           : QStringLiteral("%1 lines skipped").arg(m_data.skipped));
    // Gap rows stand for the days without a file.
    const bool measured = std::find(m_data.gap.begin(), m_data.gap.end(), false) != m_data.gap.end();
    m_chart->setEmptyText(measured ? QString()
                                   : QStringLiteral("No measurements logged between %1 and %2")
                                         .arg(m_range.from.toString(Qt::ISODate), m_range.to.toString(Qt::ISODate)));
}

bool TrendsWindow::savePicture(const QString &path, QString &error)
{
    // Takes the view as it stands, with the current zoom and the window's pixel size.
    return trends::writePicture(*m_view->scene(), m_view->sceneRect(), m_view->viewport()->size(), path, error);
}

bool TrendsWindow::exportCsv(const QString &path, QString &error)
{
    QSaveFile file(path);
    // Writes only the rows of the shown time range. QSaveFile puts the new content in place on
    // commit(), so a failed write leaves an existing file as it was.
    if (!file.open(QIODevice::WriteOnly) || !trends::writeCsv(file, m_data, m_chart->shownFrom(), m_chart->shownTo())
        || !file.commit()) {
        error = file.errorString() + QStringLiteral(": ") + path;
        return false;
    }
    return true;
}

void TrendsWindow::savePictureClick()
{
    FileDialogRequest request;
    request.title = QStringLiteral("Save picture");
    request.filters = QStringList{QStringLiteral("PNG image (*.png)"), QStringLiteral("SVG image (*.svg)")};
    request.folder = m_lastFolder;
    if (!m_ui.saveFile(request))
        return;
    QString path = request.chosenPath;
    // A typed suffix wins over the chosen filter, because writePicture goes by the name:
    // "plot.svg" becomes an SVG even under the PNG filter. Only a bare "plot" takes its suffix
    // from the filter.
    if (QFileInfo(path).suffix().isEmpty())
        path += request.filterIndex == 1 ? QStringLiteral(".svg") : QStringLiteral(".png");
    // Remembered before the write, so the next dialog opens here even if saving fails. Both
    // dialogs share this folder.
    m_lastFolder = QFileInfo(path).absolutePath();
    QString error;
    if (!savePicture(path, error))
        m_ui.showError(error);
}

void TrendsWindow::exportCsvClick()
{
    FileDialogRequest request;
    request.title = QStringLiteral("Export CSV");
    request.filters = QStringList{QStringLiteral("CSV file (*.csv)")};
    request.folder = m_lastFolder;
    if (!m_ui.saveFile(request))
        return;
    QString path = request.chosenPath;
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".csv");
    m_lastFolder = QFileInfo(path).absolutePath();
    QString error;
    if (!exportCsv(path, error)) {
        m_ui.showError(error);
        return;
    }
    const QString where = QDir::toNativeSeparators(path);
    m_readout->setText(QStringLiteral("CSV written to ") + where);
    // The label may cut off a long path, so the tooltip holds it whole. It outlasts the text,
    // which the next pointer move over the chart replaces.
    m_readout->setToolTip(where);
}
