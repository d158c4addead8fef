// The host application run without a screen of its own, with the analysis
// plug-in loaded: it analyses one movie after another as the user's menu
// choice would, and does with each report what the options ask.
#pragma once

#include "app/cli_options.h"
#include "app/cli_responder.h"
#include "host/application.h"

#include <memory>
#include <optional>
#include <string>

class AnalysisSession {
public:
    explicit AnalysisSession(const Options& options);
    ~AnalysisSession();
    AnalysisSession(const AnalysisSession&) = delete;
    AnalysisSession& operator=(const AnalysisSession&) = delete;

    // False when the plug-in could not be loaded; that has been told.
    bool ready() const { return plugin_.has_value(); }

    // Analyses `movie` ("" to ask for one), the one at `position` of the
    // movies given, and returns the exit status of it. Its output goes
    // through messages.h.
    int analyse(const std::string& movie, std::size_t position = 0);

private:
    int analyseWindow(HWND window);
    bool saveReport(HWND window);
    bool saveReportToStandardOutput(HWND window);
    bool printReport(HWND window);
    int captureGraph(HWND window);

    const Options& options_;
    std::shared_ptr<CommandLineResponder> responder_;
    std::optional<ResponderScope> scope_;
    std::optional<host::Plugin> plugin_;
    std::size_t position_ = 0;
};
