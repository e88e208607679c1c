// The emoji picker's glyphs. Labels are English in every language, as the category tabs are short names.

export interface EmojiCategory {
  id: string;
  label: string;
  glyphs: readonly string[];
}

const split = (s: string) => s.split(" ");

export const EMOJI_CATEGORIES: readonly EmojiCategory[] = [
  { id: "smileys", label: "Smileys", glyphs: split("😀 😁 😂 😃 😄 😅 😆 😇 😈 😉 😊 😋 😌 😍 😎 😏 😐 😑 😒 😓 😔 😕 😖 😗 😘 😙 😚 😛 😜 😝 😞 😟 😠 😡 😢 😣 😤 😥 😦 😧 😨 😩 😪 😫 😬 😭 😮 😯 😰 😱 😲 😳 😴 😵 😶 😷 🙁 🙂 🙃 🙄 🤐 🤑 🤒 🤓 🤔 🤕 🤗 🤠 🤡 🤢 🤣 🤤 🤥 🤧 🤨 🤩 🤪 🤫 🤬 🤭 🤮 🤯 🥰 🥱 🥲 🥳 🥴 🥵 🥶 🥸 🥹 🥺 🧐 👻 👽 🤖 👿 💀 💩") },
  { id: "gestures", label: "Gestures", glyphs: split("👆 👇 👈 👉 👊 👋 👌 👍 👎 👏 👐 🙌 🙍 🙎 🙏 🖐 🖕 🖖 ✊ ✋ ✌️ ✍️ ☝️ 🤘 🤙 🤚 🤛 🤜 🤝 🤞 🤟 🤲 🤳 💪 🦾 🦿 🦵 🦶 👂 👃 🧠 🦷 🦴 👀 👁️ 👅 👄") },
  { id: "people", label: "People", glyphs: split("👦 👧 👨 👩 👴 👵 👱 👲 👳 🧕 👮 👷 💂 🕵️ 👸 🤴 👰 🤵 🤰 🤱 👼 🎅 🤶 🧙 🧚 🧛 🧜 🧝 🧞 🧟 💆 💇 🚶 🏃 💃 🕺 👯 🧖 🧗 🏇 ⛷️ 🏂 🏌️ 🏄 🚣 🏊 ⛹️ 🏋️ 🚴 🚵 🤸 🤼 🤽 🤾 🤹 🧘 🛀 🛌") },
  { id: "nature", label: "Nature", glyphs: split("🐀 🐁 🐂 🐃 🐄 🐅 🐆 🐇 🐈 🐉 🐊 🐋 🐌 🐍 🐎 🐏 🐐 🐑 🐒 🐓 🐔 🐕 🐖 🐗 🐘 🐙 🐚 🐛 🐜 🐝 🐞 🐟 🐠 🐡 🐢 🐣 🐤 🐥 🐦 🐧 🐨 🐩 🐪 🐫 🐬 🐭 🐮 🐯 🐰 🐱 🐲 🐳 🐴 🐵 🐶 🐷 🐸 🐹 🐺 🐻 🐼 🐽 🐾 🦀 🦁 🦂 🦃 🦄 🦋 🦊 🦌 🦍 🦎 🦏 🌱 🌲 🌳 🌴 🌵 🌶 🌷 🌸 🌹 🌺 🌻 🌼 🌽 🌾 🌿 🍀 🍄") },
  { id: "food", label: "Food", glyphs: split("🍅 🍆 🍇 🍈 🍉 🍊 🍋 🍌 🍍 🍎 🍏 🍐 🍑 🍒 🍓 🍔 🍕 🍖 🍗 🍘 🍙 🍚 🍛 🍜 🍝 🍞 🍟 🍠 🍡 🍢 🍣 🍤 🍥 🍦 🍧 🍨 🍩 🍪 🍫 🍬 🍭 🍮 🍯 🍰 🍱 🍲 🍳 🍴 🍵 🍶 🍷 🍸 🍹 🍺 🍻 🍼 🍽 🍾 🍿 🥐 🥑 🥒 🥓 🥔 🥕 🥖 🥗 🥘 🥙 🥚 🥛 🥜 🥝 🥞 🥟 🥠 🥡 🥢 🥣 🥤 🥥 🥦 🥧 🥨 🥩 🥪 🥫 🥬 🥭 🥮 🥯 🧀 🧁 🧂 🧃 🧄 🧅 🧆 🧇 🧈 🧉 🧊 ☕ 🌭 🌮 🌯 🌰 🦪 🧋 🫐 🫑 🫒 🫓 🫔 🫕 🍄") },
  { id: "objects", label: "Objects", glyphs: split("⌚ 📱 💻 ⌨️ 🖥️ 🖨️ 🖱️ 💾 💿 📷 🎥 📺 📻 ⏰ ⌛ 🔋 🔌 💡 🔦 🔧 🔨 🔩 ⚙️ 🧰 🧲 🔬 🔭 📡 📦 📫 📝 ✏️ 🖊️ 📁 📂 📅 📈 📉 📊 📋 📌 📎 📏 ✂️ 🗑️ 🔒 🔑 📚") },
  { id: "symbols", label: "Symbols", glyphs: split("❤️ 🧡 💛 💚 💙 💜 🖤 🤍 🤎 💔 ❣️ 💕 💞 💓 💗 💖 💘 💝 ✅ ✔️ ☑️ ❌ ❎ ➕ ➖ ➗ ✖️ ❓ ❔ ❕ ❗ ‼️ ⁉️ 💯 🔴 🟠 🟡 🟢 🔵 🟣 ⚫ ⚪ 🟤 🟥 🟧 🟨 🟩 🟦 🟪 ⬛ ⬜ 🔶 🔷 🔸 🔹 🔺 🔻 💠 ⚠️ 🚫 ⛔ 🛑 ☢️ ☣️ ♻️ 🔃 🔄 ➡️ ⬅️ ⬆️ ⬇️ 🆕") },
];
