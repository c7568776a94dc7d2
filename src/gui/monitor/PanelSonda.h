#pragma once

#include <QColor>
#include <QLabel>
#include <QList>
#include <QMenu>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <cstdint>

enum TSondaState : uint8_t { sOff = 0, sPasiv = 1, sActiv = 2, sError = 3 };

enum TSondaOption : uint8_t { opEditValue = 0x01, opEditState = 0x02 };
using TSondaOptions = uint8_t;     // set of TSondaOption bits

// The probe reading as text: Value / 10^DP with DP decimals (DP 1 to 3) and
// the locale's decimal separator, or the integer itself padded to four
// characters for any other DP.
QString FormatProbeValue(int16_t value, uint8_t dp);

// A vertical pair of arrows that steps a position within a range. clicked()
// comes at every step (the press and the auto-repeat while it is held),
// mouseUp() when the button is released.
class TUpDown : public QWidget {
    Q_OBJECT

public:
    explicit TUpDown(QWidget *parent = nullptr);

    int min() const { return m_min; }
    int max() const { return m_max; }
    int position() const { return m_position; }
    int increment() const { return m_increment; }
    void setRange(int min, int max);
    void setIncrement(int increment) { m_increment = increment; }
    void setPosition(int position);

Q_SIGNALS:
    void clicked();
    void mouseUp();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void step();

    int m_min = 0;
    int m_max = 100;
    int m_position = 0;
    int m_increment = 1;
    int m_direction = 0;       // +1 while the upper arrow is held, -1 the lower
    QTimer m_repeat;
};

// A raised, captioned panel showing one probe reading, or the word for the
// probe's state while it has no valid reading. Every property setter
// compares before it stores: writing the stored value changes nothing.
class TPanelSonda : public QLabel {
    Q_OBJECT

public:
    explicit TPanelSonda(QWidget *parent = nullptr);
    ~TPanelSonda() override;

    TSondaState State() const { return m_state; }
    void setState(TSondaState state);
    int16_t Value() const { return m_value; }
    void setValue(int16_t value);
    uint8_t DP() const { return m_dp; }
    void setDP(uint8_t dp);
    uint8_t LockLevel() const { return m_lockLevel; }
    void setLockLevel(uint8_t level);
    bool RequestValue() const { return m_requestValue; }
    void setRequestValue(bool request);
    TSondaOptions Options() const { return m_options; }
    void setOptions(TSondaOptions options);

    QColor ColorActive() const { return m_colorActive; }
    void setColorActive(const QColor &color);
    QColor ColorPasive() const { return m_colorPasive; }
    void setColorPasive(const QColor &color);
    QColor ColorOff() const { return m_colorOff; }
    void setColorOff(const QColor &color);
    QColor ColorError() const { return m_colorError; }
    void setColorError(const QColor &color);

    const QStringList &Items() const { return m_items; }
    void setItems(const QStringList &items);
    TUpDown *UpDown() const { return m_upDown; }
    void setUpDown(TUpDown *upDown);
    QMenu *PopupMenu() const { return m_popup; }
    void setPopupMenu(QMenu *menu);

    QString Caption() const { return text(); }
    QColor backgroundColor() const;

    // The colour of a reading (active and passive states); the state words
    // of the off and error states are drawn in a light colour instead, so
    // that they stay readable on the dark backgrounds of those states.
    QColor ReadingColor() const { return m_readingColor; }
    void setReadingColor(const QColor &color);
    // Drawn beside the reading ("°C") and under it ("Temp") when set; the
    // caption keeps the bare reading.
    QString Unit() const { return m_unit; }
    void setUnit(const QString &unit);
    QString Label() const { return m_label; }
    void setLabel(const QString &label);
    // The reading is out of date (the link failed since it was read): its
    // text is drawn grey.
    bool Stale() const { return m_stale; }
    void setStale(bool stale);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // Request fields: read and reset by the owner.
    int16_t RequestedValue = 0;
    bool RequestState = false;
    TSondaState RequestedState = sOff;
    bool ValueLocked() const { return m_valueLocked; }

    void UpdateDisplay();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QFont smallFont() const;
    void applyLockLevel();
    void setColor(QColor &field, const QColor &color);
    void createUpDown();
    void createPopup();
    void arrowsClicked();
    void arrowsReleased();
    void stateChosen(TSondaState state);
    QList<QAction *> popupEntries() const;

    TSondaState m_state = sActiv;
    int16_t m_value = 0;
    uint8_t m_dp = 1;
    uint8_t m_lockLevel = 0;
    bool m_requestValue = false;
    bool m_valueLocked = false;
    bool m_stale = false;
    TSondaOptions m_options = 0;
    QColor m_colorActive;
    QColor m_colorPasive;
    QColor m_colorOff;
    QColor m_colorError;
    QColor m_readingColor;
    QString m_unit;
    QString m_label;
    QStringList m_items;
    QPointer<TUpDown> m_upDown;
    QPointer<QMenu> m_popup;
};
