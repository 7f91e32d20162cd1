// The emoji table: 393 shortcodes in eight categories. It drives the emoji
// syntax, the input rule, the ":" completion and the picker.
import { setKnownEmoji } from "../../markdown";

export type EmojiCategory = "smileys" | "people" | "hearts" | "animals" | "food" | "activities" | "objects" | "symbols";

export interface EmojiEntry {
  /** ":" + name + ":". */
  shortcode: string;
  name: string;
  char: string;
  category: EmojiCategory;
}

const RAW: Record<EmojiCategory, string> = {
  smileys:
    "grinning 😀 smiley 😃 smile 😄 grin 😁 laughing 😆 sweat_smile 😅 rofl 🤣 joy 😂 slightly_smiling 🙂 upside_down 🙃 wink 😉 blush 😊 innocent 😇 heart_eyes 😍 kissing_heart 😘 kissing 😗 kissing_smiling_eyes 😙 kissing_closed_eyes 😚 yum 😋 stuck_out_tongue 😛 stuck_out_tongue_winking_eye 😜 stuck_out_tongue_closed_eyes 😝 money_mouth 🤑 hugging 🤗 nerd 🤓 thinking 🤔 zipper_mouth 🤐 neutral_face 😐 expressionless 😑 no_mouth 😶 smirk 😏 unamused 😒 roll_eyes 🙄 grimacing 😬 lying 🤥 relieved 😌 pensive 😔 sleepy 😪 drooling 🤤 sleeping 😴 dizzy_face 😵 astonished 😲 worried 😟 frowning 😦 anguished 😧 cry 😢 sob 😭 scream 😱 confounded 😖 persevere 😣 disappointed 😞 sweat 😓 weary 😩 tired_face 😫 triumph 😤 rage 😡 angry 😠 smiling_imp 😈 skull 💀 ghost 👻 alien 👽 robot 🤖 hankey 💩",
  people:
    "wave 👋 raised_hand ✋ ok_hand 👌 v ✌️ crossed_fingers 🤞 metal 🤘 call_me 🤙 point_left 👈 point_right 👉 point_up ☝️ point_down 👇 point_up_2 👆 clap 👏 pray 🙏 muscle 💪 open_hands 👐 raised_hands 🙌 fist ✊ facepunch 👊 thumbsup 👍 thumbsdown 👎 handshake 🤝 writing_hand ✍️ selfie 🤳 nose 👃 ear 👂 eyes 👀 tongue 👅 lips 👄 baby 👶 boy 👦 girl 👧 man 👨 woman 👩 older_man 👴 older_woman 👵 cop 👮 princess 👸 santa 🎅",
  hearts:
    "heart ❤️ yellow_heart 💛 green_heart 💚 blue_heart 💙 purple_heart 💜 black_heart 🖤 broken_heart 💔 heartbeat 💓 heartpulse 💗 two_hearts 💕 sparkling_heart 💖 revolving_hearts 💞 cupid 💘 gift_heart 💝 love_letter 💌 kiss 💋 couple 👫 family 👪",
  animals:
    "dog 🐶 cat 🐱 mouse 🐭 hamster 🐹 rabbit 🐰 fox 🦊 bear 🐻 panda_face 🐼 koala 🐨 tiger 🐯 lion 🦁 cow 🐮 pig 🐷 frog 🐸 monkey_face 🐵 chicken 🐔 baby_chick 🐤 bird 🐦 penguin 🐧 butterfly 🦋 snail 🐌 bug 🐛 ant 🐜 bee 🐝 beetle 🪲 fish 🐟 tropical_fish 🐠 blowfish 🐡 dolphin 🐬 whale 🐳 octopus 🐙 turtle 🐢 snake 🐍 dragon 🐉 cactus 🌵 cherry_blossom 🌸 rose 🌹 sunflower 🌻 palm_tree 🌴 seedling 🌱 herb 🌿 four_leaf_clover 🍀 maple_leaf 🍁 mushroom 🍄 earth_asia 🌏 full_moon 🌕 star ⭐ rainbow 🌈 fire 🔥 droplet 💧 ocean 🌊",
  food: "apple 🍎 green_apple 🍏 banana 🍌 grapes 🍇 watermelon 🍉 strawberry 🍓 peach 🍑 cherries 🍒 lemon 🍋 avocado 🥑 tomato 🍅 corn 🌽 bread 🍞 cheese 🧀 meat_on_bone 🍖 pizza 🍕 hamburger 🍔 fries 🍟 hotdog 🌭 taco 🌮 burrito 🌯 popcorn 🍿 donut 🍩 cookie 🍪 cake 🍰 icecream 🍦 chocolate_bar 🍫 candy 🍬 beer 🍺 beers 🍻 wine_glass 🍷 cocktail 🍸 coffee ☕ tea 🍵 sake 🍶 baby_bottle 🍼",
  activities:
    "soccer ⚽ basketball 🏀 football 🏈 baseball ⚾ tennis 🎾 golf ⛳ swimmer 🏊 runner 🏃 bicyclist 🚴 trophy 🏆 medal 🏅 guitar 🎸 musical_note 🎵 notes 🎶 headphones 🎧 microphone 🎤 clapper 🎬 art 🎨 camera 📷 video_game 🎮 game_die 🎲 dart 🎯 slot_machine 🎰 fireworks 🎆 balloon 🎈 gift 🎁 confetti_ball 🎊 tada 🎉 crown 👑 gem 💎",
  objects:
    "eyeglasses 👓 dark_sunglasses 🕶️ necktie 👔 shirt 👕 jeans 👖 dress 👗 kimono 👘 high_heel 👠 sandal 👡 boot 👢 closed_umbrella 🌂 briefcase 💼 book 📖 page_facing_up 📄 newspaper 📰 pencil 📝 hammer 🔨 wrench 🔧 nut_and_bolt 🔩 gear ⚙️ link 🔗 computer 💻 keyboard ⌨️ desktop 🖥️ printer 🖨️ mouse_three_button 🖱️ telephone ☎️ mobile_phone 📱 email 📧 inbox_tray 📥 outbox_tray 📤 package 📦 bulb 💡 flashlight 🔦 moneybag 💰 credit_card 💳 alarm_clock ⏰ hourglass ⌛ scissors ✂️ key 🔑 lock 🔒 unlock 🔓 mag 🔍 bomb 💣 syringe 💉 pill 💊",
  symbols:
    "zzz 💤 100 💯 1234 🔢 checkered_flag 🏁 triangular_flag_on_post 🚩 crossed_swords ⚔️ warning ⚠️ no_entry ⛔ no_entry_sign 🚫 no_smoking 🚭 cyclone 🌀 spades ♠️ hearts ♥️ diamonds ♦️ clubs ♣️ eight_spoked_asterisk ✳️ eight_pointed_black_star ✴️ sparkle ❇️ question ❓ grey_question ❔ grey_exclamation ❕ exclamation ❗ heart_exclamation ❣️ heavy_dollar_sign 💲 arrows_clockwise 🔃 arrows_counterclockwise 🔄 white_check_mark ✅ ballot_box_with_check ☑️ heavy_check_mark ✔️ heavy_multiplication_x ✖️ x ❌ negative_squared_cross_mark ❎ o ⭕ white_circle ⚪ black_circle ⚫ red_circle 🔴 large_blue_circle 🔵 large_orange_diamond 🔶 large_blue_diamond 🔷 small_red_triangle 🔺 small_red_triangle_down 🔻 up 🆙 cool 🆒 free 🆓 new 🆕 ok 🆗 sos 🆘 id 🆔 parking 🅿️ abc 🔤 abcd 🔡 capital_abcd 🔠 information_source ℹ️ tm ™️ copyright ©️ registered ®️ wavy_dash 〰️ curly_loop ➰ loop ➿ hash #️⃣ keycap_star *️⃣ zero 0️⃣ one 1️⃣ two 2️⃣ three 3️⃣ four 4️⃣ five 5️⃣ six 6️⃣ seven 7️⃣ eight 8️⃣ nine 9️⃣ keycap_ten 🔟 arrow_up ⬆️ arrow_down ⬇️ arrow_left ⬅️ arrow_right ➡️ arrow_upper_right ↗️ arrow_lower_right ↘️ arrow_lower_left ↙️ arrow_upper_left ↖️ arrow_up_down ↕️ left_right_arrow ↔️ leftwards_arrow_with_hook ↩️ arrow_right_hook ↪️ twisted_rightwards_arrows 🔀 repeat 🔁 repeat_one 🔂 recycle ♻️ wheelchair ♿ restroom 🚻 mens 🚹 womens 🚺 baby_symbol 🚼 potable_water 🚰 cinema 🎦 signal_strength 📶 atm 🏧 wc 🚾 passport_control 🛂 customs 🛃 baggage_claim 🛄 left_luggage 🛅 plus ➕ minus ➖ division ➗ infinity ♾️ check ✅ radioactive ☢️ biohazard ☣️ peace ☮️",
};

export const EMOJI_CATEGORIES = Object.keys(RAW) as EmojiCategory[];

export const EMOJI: readonly EmojiEntry[] = EMOJI_CATEGORIES.flatMap((category) => {
  const parts = RAW[category].split(" ");
  const out: EmojiEntry[] = [];
  for (let i = 0; i + 1 < parts.length; i += 2)
    out.push({ name: parts[i], shortcode: `:${parts[i]}:`, char: parts[i + 1], category });
  return out;
});

const byName = new Map(EMOJI.map((e) => [e.name, e.char] as const));

export function emojiChar(name: string): string | undefined {
  return byName.get(name);
}

/** Hands the table to the Markdown reader, so the same shortcodes become emoji everywhere. */
export function installEmojiTable(): void {
  setKnownEmoji(byName);
}
