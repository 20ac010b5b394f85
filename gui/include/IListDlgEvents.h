// What a dialog with a page list implements to hear that the user selected
// another row: it shows that row's page and hides the previous one.
#pragma once

class IListDlgEvents {
public:
    virtual ~IListDlgEvents() = default;
    virtual void OnListSelChange() = 0;
};
