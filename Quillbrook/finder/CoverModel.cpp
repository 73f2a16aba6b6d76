#include "CoverModel.h"

#include "Runtime.h"

namespace qb {

CoverModel::CoverModel(QObject *parent)
    : QObject(parent)
{ }

void CoverModel::show(const QString &name, const QString &path, const QRect &dialogFrame)
{
    // A fade still running belongs to the cover before this one: it must not hide this one.
    m_fade.cancel();
    m_name = name.isEmpty() ? path : name;
    m_path = path;
    m_frame = dialogFrame.adjusted(-kMargin, -kMargin, kMargin, kMargin);
    m_state = State::shown;
    emit changed();
}

void CoverModel::hide()
{
    if (m_state != State::shown)
        return;
    m_state = State::fading;
    emit changed();
    m_fade.start(scheduler(), kFade, this, [this] {
        m_state = State::hidden;
        emit changed();
    });
}

} // namespace qb

#include "moc_CoverModel.cpp"
