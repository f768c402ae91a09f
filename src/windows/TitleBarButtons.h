#pragma once

#include <cstddef>
#include <optional>
#include <vector>

namespace windows {

// Which of the game window's title-bar buttons are shown. The buttons are kept in record order by
// their type codes; where several share a type, only the first of them is shown or hidden by type.
class CTitleBarButtons {
public:
    CTitleBarButtons() = default;
    // Type 13 starts hidden, every other button shown.
    explicit CTitleBarButtons(std::vector<int> types);

    size_t Count() const { return m_types.size(); }
    int Type(size_t index) const { return m_types[index]; }
    bool IsVisible(size_t index) const { return m_visible[index]; }

    // The index of the first button of `type`, if any.
    std::optional<size_t> FindButtonByType(int type) const;

    // Show or hide the first button of `type`; nothing when there is none.
    void Show(int type);
    void Hide(int type);
    void ShowAll();
    void HideAll();

private:
    void SetVisible(int type, bool visible);

    std::vector<int> m_types;
    std::vector<bool> m_visible;
};

}  // namespace windows
