/*
 * Paints an opaque grey cover with a two-bar pause sign, a large bold word and a smaller hint line
 * beneath it. A left-button release inside it emits clicked. It starts hidden, so its owner shows
 * it and listens for clicked.
 */
#include "PauseCover.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace qob {

PauseCover::PauseCover(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void PauseCover::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect area = rect();
    p.fillRect(area, QColor(112, 112, 112));
    p.setPen(QColor(96, 96, 96));
    p.drawRect(area.adjusted(0, 0, -1, -1));

    // The sign: two upright bars, a sixth of the cover high.
    const double unit = std::min(area.width(), area.height()) / 6.0;
    // With a 600x400 cover, unit is 400/6 ≈ 66.7, so each bar is about 18.7 wide and 66.7 high,
    // 14.7 apart, centred 168 down.
    const QPointF centre(area.center().x() + 0.5, area.height() * 0.42);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(208, 208, 208));
    const double w = unit * 0.28, h = unit, gap = unit * 0.22;
    p.drawRoundedRect(QRectF(centre.x() - gap / 2 - w, centre.y() - h / 2, w, h), w / 4, w / 4);
    p.drawRoundedRect(QRectF(centre.x() + gap / 2, centre.y() - h / 2, w, h), w / 4, w / 4);

    QFont big = font();
    big.setPointSizeF(font().pointSizeF() * 2);
    big.setBold(true);
    p.setFont(big);
    p.setPen(QColor(232, 232, 232));
    const QRectF below(0, centre.y() + h / 2 + unit * 0.25, area.width(), unit);
    p.drawText(below, Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("暂停"));
    p.setFont(font());
    p.setPen(QColor(216, 216, 216));
    // Spaced by the bold font's height, not the current font's, so the hint clears the larger
    // word.
    const QRectF hint(0, below.top() + QFontMetricsF(big).height() + unit * 0.2, area.width(),
                      unit);
    p.drawText(hint, Qt::AlignHCenter | Qt::AlignTop,
               QStringLiteral("按任意键，或单击这里、时钟条，继续游戏"));
}

void PauseCover::mouseReleaseEvent(QMouseEvent* event) {
    // A press dragged off the cover and released outside it emits nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

}  // namespace qob
