#pragma once

#include <QString>
#include <QWidget>
#include <optional>

class QLabel;
class QHBoxLayout;
class QVBoxLayout;

namespace qb {

class HoverTracker;

// A row of a card: optional icon, title, optional subtitle, and a control at the trailing
// edge. Highlighted while the pointer is over it.
class SettingsRow : public QWidget
{
    Q_OBJECT
public:
    SettingsRow(const QString &title, const std::optional<QString> &subtitle, const std::optional<QString> &symbol,
                QWidget *trailing, QWidget *parent = nullptr);

    bool isHovering() const;
    QWidget *trailing() const { return m_trailing; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *subtitleLabel() const { return m_subtitle; }
    void setSubtitle(const std::optional<QString> &subtitle);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *m_trailing;
    QLabel *m_title;
    QLabel *m_subtitle = nullptr;
    QVBoxLayout *m_texts;
    HoverTracker *m_hover;
};

} // namespace qb
