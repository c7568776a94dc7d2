/*
 * Builds a small fixed-size box of five centred text lines above an OK button. The constructor
 * creates the widgets as children of the dialog, and placeLines lays them out from the current
 * client size. Showing the box fills in the version, takes the window frame off the client size
 * and lays the widgets out again.
 */
#include "dialogs/FormAbout.h"
#include "zudured_version.h"

#include <QLabel>
#include <QPushButton>

namespace {
constexpr int kLineHeight = 13;
constexpr int kButtonRow = 33;
} // namespace

TFormAbout::TFormAbout(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FormAbout"));
    setWindowTitle(QStringLiteral("About"));
    setFixedSize(kWidth, kHeight);
    // One text for each of the five slots of m_lines; the loop below runs over this list, so a
    // sixth text would write past the array.
    const QStringList texts = {QStringLiteral("Config Zudured-0"), QStringLiteral("VARTO Vazidariva"),
                               QStringLiteral("Ask your VARTO dealer for support"),
                               QStringLiteral("Written by the Zudured team"), QStringLiteral("Version: ")};
    for (int i = 0; i < texts.size(); ++i) {
        auto *label = new QLabel(texts.at(i), this);
        label->setObjectName(QStringLiteral("Label%1").arg(i + 1));
        label->setAlignment(Qt::AlignCenter);
        QFont font = label->font();
        font.setPixelSize(11);
        label->setFont(font);
        m_lines[i] = label;
    }
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("ButtonOK"));
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    placeLines();
}

void TFormAbout::placeLines()
{
    // The space left above the button row is split evenly: at a height of 132 it is (132 - 33 -
    // 65) / 2 = 17 pixels above the first line.
    const int top = (height() - kButtonRow - kLineHeight * 5) / 2;
    for (int i = 0; i < 5; ++i)
        m_lines[i]->setGeometry(0, top + i * kLineHeight, width(), kLineHeight);
    const QSize button = m_ok->sizeHint().expandedTo(QSize(75, 25));
    m_ok->setGeometry((width() - button.width()) / 2, height() - kButtonRow + (kButtonRow - button.height()) / 2,
                      button.width(), button.height());
}

void TFormAbout::SetConfigNumber(int number)
{
    m_lines[0]->setText(QStringLiteral("Config Zudured-") + QString::number(number));
}

QString TFormAbout::Line(int index) const
{
    return m_lines[index]->text();
}

QString TFormAbout::VersionLine()
{
    return QStringLiteral("Version: ") + QStringLiteral(ZUDURED_VERSION);
}

void TFormAbout::showEvent(QShowEvent *event)
{
    m_lines[4]->setText(VersionLine());
    QDialog::showEvent(event);
    // The box is kWidth x kHeight with its frame, once the frame is known.
    const QSize frame = frameGeometry().size() - geometry().size();
    // A frame adding 2 x 30 pixels gives a client of 198 x 102. A later show with the same frame
    // computes that size again and changes nothing.
    const QSize client(kWidth - frame.width(), kHeight - frame.height());
    if (client != size()) {
        setFixedSize(client);
        placeLines();
    }
}
