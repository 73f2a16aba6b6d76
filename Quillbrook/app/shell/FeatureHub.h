#pragma once

namespace qb {

// What the frame starts, re-applies and stops, in the order each operation lists them.
// The program's hub calls the real controllers; tests record the calls.
class FeatureHub
{
public:
    virtual ~FeatureHub() = default;
    virtual void setupStatusItem() = 0;
    virtual void refreshStatusItem() = 0;
    virtual void startFeatures() = 0;
    // After Accessibility has just been granted: the features that need it start again.
    virtual void reapplyTrustedFeatures() = 0;
    virtual void stopFeatures() = 0;
    virtual void startUpdateChecker() = 0;
    virtual void showSettings() = 0;
};

} // namespace qb
