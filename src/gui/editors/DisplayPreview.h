#pragma once

#include "editors/DisplayRender.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <functional>

// A strip that shows a text as the display draws it, with the glyphs of
// a character set page read at every frame, so a glyph changed elsewhere
// shows at once. With effects set it plays one showing of a program over
// and over.
class TDisplayPreview : public QWidget {
    Q_OBJECT

public:
    explicit TDisplayPreview(QWidget *parent = nullptr);

    // The character set page to draw with; unset draws nothing.
    std::function<const uint8_t *()> charsetPage;

    void setText(const QByteArray &text);
    QByteArray text() const { return m_text; }
    // Plays the effects over the duration; a still picture after stop().
    void play(int effectIn, int effectOut, int durationSeconds);
    void stop();
    bool playing() const { return m_playing; }

    // The picture shown now, at the widget's dot pitch.
    QImage picture() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    // No frames are drawn while nobody can see them.
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int pitchFor(int dots) const;

    QByteArray m_text;
    int m_effectIn = display::OnOff;
    int m_effectOut = display::OnOff;
    int m_duration = 0;
    bool m_playing = false;
    QTimer m_timer;
    QElapsedTimer m_clock;
};
