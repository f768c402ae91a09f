/*
 * Tracks which title-bar buttons are shown, in two parallel lists of types and visibility flags.
 * The constructor fills both in the same order and nothing resizes them later, so an index from
 * FindButtonByType is valid in either.
 */
#include "windows/TitleBarButtons.h"

#include <algorithm>

#include "windows/GameLayout.h"

namespace windows {

CTitleBarButtons::CTitleBarButtons(std::vector<int> types) : m_types(std::move(types)) {
    m_visible.reserve(m_types.size());
    for (const int type : m_types) {
        m_visible.push_back(type != kButtonHiddenLink);
    }
}

std::optional<size_t> CTitleBarButtons::FindButtonByType(int type) const {
    const auto found = std::find(m_types.begin(), m_types.end(), type);
    if (found == m_types.end()) {
        return std::nullopt;
    }
    return static_cast<size_t>(found - m_types.begin());
}

void CTitleBarButtons::Show(int type) {
    SetVisible(type, true);
}

void CTitleBarButtons::Hide(int type) {
    SetVisible(type, false);
}

// Also reveals type 13 buttons, which the constructor hid, and reaches duplicates of a type that
// Show cannot.
void CTitleBarButtons::ShowAll() {
    std::fill(m_visible.begin(), m_visible.end(), true);
}

void CTitleBarButtons::HideAll() {
    std::fill(m_visible.begin(), m_visible.end(), false);
}

void CTitleBarButtons::SetVisible(int type, bool visible) {
    if (const auto index = FindButtonByType(type)) {
        m_visible[*index] = visible;
    }
}

}  // namespace windows
