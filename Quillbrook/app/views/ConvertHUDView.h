#pragma once

#include "LineLimitedLabel.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;

namespace qb {

class HUDModel;

// The result panel's content: state icon, title, detail, progress, and the reveal and close
// buttons, on a translucent rounded card with room around it for its shadow.
class ConvertHUDView final : public QWidget
{
    Q_OBJECT
public:
    ConvertHUDView(HUDModel &model, std::function<void()> onReveal, std::function<void()> onClose,
                   QWidget *parent = nullptr);

    QLabel *titleLabel() const { return m_title; }
    LineLimitedLabel *detailLabel() const { return m_detail; }
    QWidget *progressBar() const { return m_progress; }
    QPushButton *revealButton() const { return m_reveal; }
    QPushButton *closeButton() const { return m_close; }
    class HUDStateIcon *stateIcon() const { return m_icon; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    QPointer<HUDModel> m_model;
    HUDStateIcon *m_icon;
    QLabel *m_title;
    LineLimitedLabel *m_detail;
    QWidget *m_progress;
    QPushButton *m_reveal;
    QPushButton *m_close;
};

} // namespace qb
