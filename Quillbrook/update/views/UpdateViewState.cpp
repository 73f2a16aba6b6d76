/*
 * Maps an update phase to the rows and buttons its window shows, and a download fraction to a
 * whole percent, with no state kept between calls.
 */
#include "UpdateViewState.h"

#include <cmath>

namespace qb {

int downloadPercent(double fraction)
{
    // Clamping comes first, so -0.1 gives 0 and 1.2 gives 100.
    return int(std::trunc(std::clamp(fraction, 0.0, 1.0) * 100.0));
}

UpdateViewState updateViewState(const UpdatePhase &phase)
{
    using Kind = UpdatePhase::Kind;
    UpdateViewState out;
    // Every flag starts false and a case only switches on what it needs. A kind without a case
    // would leave the body empty.
    switch (phase.kind()) {
    case Kind::available:
        // closeButton stays off because the offer row brings its own buttons.
        out.offer = true;
        out.notes = !phase.release().notes.isEmpty();
        break;
    case Kind::downloading: out.progress = true; break;
    case Kind::installing:
        out.spinner = true;
        out.spinnerText = QStringLiteral("Đang cài đặt, ứng dụng sẽ tự khởi động lại…");
        break;
    case Kind::checking:
        out.spinner = true;
        out.spinnerText = QStringLiteral("Đang kiểm tra cập nhật…");
        out.closeButton = true;
        break;
    case Kind::idle:
        // Nothing runs: say so rather than show a check that is not happening.
        out.idleNotice = true;
        out.checkNowButton = true;
        out.closeButton = true;
        break;
    case Kind::upToDate:
        out.statusBox = true;
        out.success = true;
        out.closeButton = true;
        out.closeIsDefault = true;
        break;
    case Kind::failed:
        out.statusBox = true;
        // Only finished checks, successful or failed, make closing the default.
        out.closeButton = true;
        out.closeIsDefault = true;
        out.productPageButton = true;
        break;
    }
    return out;
}

} // namespace qb
