/*
 * Each dialog call appends one line to `log` and takes its reply from the front of a queue that
 * the test filled beforehand. A test can therefore script a run of replies and then check the log.
 * Message boxes read `answers`, and input boxes read `inputs` and record the text they offered in
 * `proposed`. Both file dialogs share `files` through answer().
 */
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Dialogs.h"

namespace qob::test {

// Answers the window's boxes from queues (OK, a cancelled input box and a
// cancelled dialog when a queue is empty) and logs each one.
class ScriptedDialogs : public Dialogs {
  public:
    MsgAnswer messageBox(QWidget*, const std::string& text, MsgButtons buttons, MsgIcon icon,
                         const std::string& title) override {
        static const char* const kIcons[] = {"none", "critical", "information"};
        log.push_back("messageBox " + text + " [" + title + "] " +
                      (buttons == MsgButtons::Ok ? "ok" : "okcancel") + " " +
                      kIcons[static_cast<int>(icon)]);
        // duringBox runs while the box would be open and before any reply is chosen, so a test can
        // inspect or change the window at that moment.
        if (duringBox) duringBox(text);
        // An OK-only box takes nothing from `answers`, so queued replies line up with OK/Cancel
        // boxes alone.
        if (buttons == MsgButtons::Ok || answers.empty()) return MsgAnswer::Ok;
        const MsgAnswer a = answers.front();
        answers.pop_front();
        return a;
    }

    std::optional<std::string> inputBox(QWidget*, const std::string& prompt, const std::string&,
                                        const std::string& defaultText) override {
        log.push_back("inputBox " + prompt);
        proposed.push_back(defaultText);
        if (inputs.empty()) return std::nullopt;
        auto a = inputs.front();
        inputs.pop_front();
        return a;
    }

    bool showOpen(QWidget*, CommonDialog& dialog, const QString&) override {
        log.push_back("showOpen " + dialog.fileName);
        return answer(dialog);
    }

    bool showSave(QWidget*, CommonDialog& dialog, const QString&) override {
        log.push_back("showSave " + dialog.fileName);
        return answer(dialog);
    }

    std::vector<std::string> boxes() const {
        std::vector<std::string> out;
        // rfind at position 0 is a prefix test: only lines that begin with "messageBox" are kept,
        // in the order they were logged.
        for (const auto& line : log)
            if (line.rfind("messageBox", 0) == 0) out.push_back(line);
        return out;
    }

    std::vector<std::string> log;
    std::deque<MsgAnswer> answers;
    std::deque<std::optional<std::string>> inputs;
    // Used by showOpen and showSave in call order. A nullopt entry cancels that one dialog.
    std::deque<std::optional<std::string>> files;
    std::vector<std::string> proposed;  // what each input box offered
    std::function<void(const std::string&)> duringBox;

  private:
    // A cancelled or unscripted dialog returns false and leaves dialog.fileName as it was. A name
    // is written back only together with true.
    bool answer(CommonDialog& dialog) {
        if (files.empty()) return false;
        const auto file = files.front();
        files.pop_front();
        if (!file) return false;
        dialog.fileName = *file;
        return true;
    }
};

}  // namespace qob::test
