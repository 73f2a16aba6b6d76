#pragma once

#include "BreadcrumbLevels.h"

#include <QWidget>
#include <functional>

namespace qb {

// The path bar of the listed folder: its last four levels as buttons, "…" before them when
// levels were left out. A click hands the level's folder to `onSelect`, the last level too.
class Breadcrumb final : public QWidget
{
    Q_OBJECT
public:
    explicit Breadcrumb(QWidget *parent = nullptr);
    void setFolder(const QString &folder, const QString &home);
    std::function<void(const QString &)> onSelect;

    const BreadcrumbRow &row() const { return m_row; }
    QList<QWidget *> levelButtons() const { return m_buttons; }

private:
    BreadcrumbRow m_row;
    QString m_folder;
    QList<QWidget *> m_buttons;
};

} // namespace qb
