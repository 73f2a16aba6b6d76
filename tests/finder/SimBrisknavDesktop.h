#pragma once

#include "AppSettings.h"
#include "BrisknavState.h"
#include "DefaultsStore.h"
#include "DesktopElements.h"
#include "DesktopServices.h"
#include "ManualTime.h"
#include "SimDesktop.h"
#include "SimDialogs.h"
#include "SimElements.h"
#include "SimFileManager.h"
#include "SimInput.h"
#include "SimKeyboard.h"
#include "SimWindows.h"
#include "TestEnvironment.h"

namespace qb::test {

// Dialog navigation's controller on a trusted simulated desktop, on manual time, with a GTK
// chooser played for `chooserPid`. The input monitor is installed only when asked for, since
// its presence changes what the controller starts.
struct SimBrisknavDesktop {
    enum class Input { absent, installed };

    TestEnvironment environment;
    ManualTime time;
    DefaultsStore store{environment.path(QStringLiteral("config/defaults.plist"))};
    AppSettings settings{store};
    SimDesktop desktop;
    SimWindows windows;
    SimElements elements;
    SimFileManager fileManager;
    SimKeyboard keys; // the left button and the click gate
    SimInput input;
    SimGtkChooser zenity;
    BrisknavState state{settings};

    SimBrisknavDesktop(qint64 chooserPid, Input withInput)
        : zenity(chooserPid)
    {
        desktop.setAccessibilityTrusted(true);
        setDesktopPermissions(&desktop);
        setDesktopElements(&elements);
        setFileManagerBridge(&fileManager);
        DesktopServices services;
        services.windows = &windows;
        services.clicks = &keys;
        if (withInput == Input::installed)
            services.input = &input;
        installDesktopServices(services);
    }
    ~SimBrisknavDesktop()
    {
        resetDesktopServices();
        setDesktopElements(nullptr);
        setFileManagerBridge(nullptr);
        setDesktopPermissions(nullptr);
    }
};

} // namespace qb::test
