#pragma once

#include <QAction>
#include <functional>

namespace qb {

// A menu entry that runs a stored action when chosen.
class ClosureMenuItem final : public QAction
{
    Q_OBJECT
public:
    ClosureMenuItem(const QString &title, std::function<void()> handler, QObject *parent = nullptr);
    void fire();

private:
    std::function<void()> m_handler;
};

} // namespace qb
