#pragma once

#include <QWidget>

namespace qob {

// What lies over the board while the game is paused: a quiet grey, a pause sign and a
// word on how to go on, and nothing of the tiles, so that a pause gives no time to think
// about them. A click on it asks to go on.
class PauseCover : public QWidget {
    Q_OBJECT

  public:
    explicit PauseCover(QWidget* parent = nullptr);

  signals:
    void clicked();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

}  // namespace qob
