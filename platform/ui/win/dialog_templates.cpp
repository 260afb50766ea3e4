// The program's dialog templates, registered at start-up.
#include <ui_resources.h>

#include <map>

namespace {

std::map<UINT, const ui::dialog_template*>& templates()
{
    static std::map<UINT, const ui::dialog_template*> map;
    return map;
}

} // namespace

// Stores pointers into list, not copies, so the array must outlive the lookups. When an id is
// registered twice, the later template wins.
void ui::register_dialog_templates(const dialog_template* list, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        templates()[list[i].id] = &list[i];
}

const ui::dialog_template* ui::find_dialog_template(UINT id)
{
    auto it = templates().find(id);
    return it == templates().end() ? nullptr : it->second;
}
