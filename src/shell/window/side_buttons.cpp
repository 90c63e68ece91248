// Side mouse buttons become page events with button 3 (back) or 4 (forward).
#include "shell/window/side_buttons.hpp"

#include <cmath>

namespace velmar {
namespace {

std::string js_bool(bool value) { return value ? "true" : "false"; }
std::string whole(double value) {
  return std::to_string(static_cast<long long>(std::floor(value)));
}

}  // namespace

std::string side_button_script(const platform::SideButtonEvent& event) {
  const bool back = event.side == platform::SideButtonEvent::Side::Back;
  const std::string x = whole(event.x), y = whole(event.y);
  const std::string init =
      "{bubbles:true,cancelable:true,composed:true,view:window,detail:" +
      std::to_string(event.click_count) + ",button:" + (back ? "3" : "4") +
      ",buttons:" + std::to_string(event.buttons) + ",clientX:" + x + ",clientY:" + y +
      ",screenX:" + whole(event.screen_x) + ",screenY:" + whole(event.screen_y) +
      ",ctrlKey:" + js_bool(event.modifiers.ctrl) + ",metaKey:" + js_bool(event.modifiers.meta) +
      ",shiftKey:" + js_bool(event.modifiers.shift) + ",altKey:" + js_bool(event.modifiers.alt) +
      "}";
  // MouseEvent has no initialiser for x, pageX and layerX; they are pinned to
  // the cursor position so every coordinate member agrees.
  return std::string("(() => {") + "const x = " + x + ", y = " + y + ";" +
         "const target = document.elementFromPoint(x, y) || document.body || "
         "document.documentElement;" +
         "if (!target) return true;" + "const event = new MouseEvent(" +
         (event.pressed ? "\"mousedown\"" : "\"mouseup\"") + ", " + init + ");" +
         "for (const [name, value] of [['x', x], ['y', y], ['pageX', x], ['pageY', y], "
         "['layerX', x], ['layerY', y]]) {" +
         "Object.defineProperty(event, name, {value, configurable: true}); }" +
         "return target.dispatchEvent(event); })()";
}

}  // namespace velmar
