#pragma once

#include <string>
#include <vector>

#include "base/MessageBox.h"

namespace tools {

// Collects the message boxes the client's code shows while it is alive, instead of printing them, so the
// doctor can say what the player would have seen. Installs itself; restores the standard box at the end.
class CMessageCatcher : public kolib::IMessageBox {
public:
    CMessageCatcher() { kolib::SetMessageBox(this); }
    ~CMessageCatcher() override { kolib::SetMessageBox(nullptr); }
    CMessageCatcher(const CMessageCatcher&) = delete;
    CMessageCatcher& operator=(const CMessageCatcher&) = delete;

    void Show(const std::string& text, const std::string& caption) override {
        m_texts.push_back(caption.empty() ? text : caption + ": " + text);
    }
    const std::vector<std::string>& Texts() const { return m_texts; }

private:
    std::vector<std::string> m_texts;
};

}  // namespace tools
