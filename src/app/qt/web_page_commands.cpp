#include "app/qt/web_page_commands.h"

#include <QAction>
#include <QMenu>
#include <QString>

#include <string>
#include <variant>

#include "app/app_profile.h"
#include "app/dialog_texts.h"
#include "app/qt/main_actions.h"
#include "app/qt/shell_open.h"
#include "platform/settings_store.h"
#include "ui/qt/res_text.h"

namespace pg {

namespace {

// The address kept in the settings file; empty when there is none, or when
// it is not one the browser may be given.
QString pageAddress(std::string_view valueName) {
  const SettingValue* v = appSettingsStore().findValue(kProfileRoot, valueName);
  const std::string* text = v != nullptr ? std::get_if<std::string>(v) : nullptr;
  if (text == nullptr) return {};
  const QString address = QString::fromStdString(*text).trimmed();
  return isBrowserAddress(address) ? address : QString();
}

}  // namespace

void bindWebPageCommands(TMainActions& actions, const std::function<bool()>& mayRun) {
  const std::pair<EAction, std::string_view> pages[] = {{EAction::ActEventUpload, kEventUploadPageValue},
                                                        {EAction::actWebHomePage, kHomePageValue}};
  for (const auto& [id, valueName] : pages) {
    QAction* item = actions.action(id);
    actions.bind(
        id,
        [valueName = valueName] {
          // A browser that does not start has told the user itself; nothing is lost.
          (void)navigateUrl(pageAddress(valueName));
        },
        [item, valueName = valueName, mayRun] {
          const QString address = pageAddress(valueName);
          const QString tip = address.isEmpty() ? resText(kResNoWebAddress) : address;
          item->setStatusTip(tip);
          // A menu does not highlight a disabled item, so its status tip
          // never shows there: the same text comes as the item's tool tip.
          item->setToolTip(tip);
          for (QObject* owner : item->associatedObjects())
            if (auto* menu = qobject_cast<QMenu*>(owner)) menu->setToolTipsVisible(true);
          return SActionState{!address.isEmpty() && mayRun()};
        });
  }
}

}  // namespace pg
