#pragma once

#include "measurements/TrendData.h"
#include "measurements/TrendRange.h"
#include "monitor/TrendsView.h"

#include <QDateTime>
#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QSpinBox;
class QTimer;
class TrendChart;
class TrendChartView;
class UiServices;

// The Trends window: the daily log files of a range of days as a plot, the
// lines the log writes added as they come, and, while logging is off, the
// measurements read every few seconds on request ("Live").
class TrendsWindow : public QWidget, public TrendsView {
    Q_OBJECT

public:
    TrendsWindow(UiServices &ui, TrendsSource source, QWidget *parent = nullptr);

    // Loads the chosen range of days again from the log files.
    QWidget *widget() override { return this; }
    void reload() override;
    void setRange(trends::RangeChoice choice, const QDate &from = {}, const QDate &to = {});
    // A line as the log has just written it; also how Live readings arrive.
    void appendLine(const QDateTime &when, const QString &temp, const QString &rh, const QString &emc) override;
    bool savePicture(const QString &path, QString &error);
    bool exportCsv(const QString &path, QString &error);

    const TrendData &data() const { return m_data; }
    TrendChart *chart() const { return m_chart; }
    trends::DayRange dayRange() const { return m_range; }

private:
    void buildControls();
    void rangeChoiceChanged();
    // The date fields to the range's days, and the range loaded.
    void showRange();
    void showReadout(qint64 ms);
    void updateFooter();
    void liveTick();
    void savePictureClick();
    void exportCsvClick();

    UiServices &m_ui;
    TrendsSource m_source;
    TrendData m_data;
    trends::DayRange m_range;
    TrendChart *m_chart;
    TrendChartView *m_view;
    QComboBox *m_rangeBox = nullptr;
    QDateEdit *m_fromEdit = nullptr;
    QDateEdit *m_toEdit = nullptr;
    QCheckBox *m_liveBox = nullptr;
    QSpinBox *m_liveSeconds = nullptr;
    QTimer *m_liveTimer;
    QLabel *m_readout = nullptr;
    QLabel *m_skipped = nullptr;
    QString m_lastFolder;
};
