/*
 * Gives symbols search words in English and Japanese, and a name that can be read in Japanese. One
 * literal table feeds everything: build() converts it, table() keeps it in written order, and
 * map() indexes the same data by symbol name. matches() searches the words of one symbol for a
 * query, while readableName() takes the first Japanese word of the same entry and falls back to
 * translating the name part by part. Each container is built on first use and is not changed
 * afterwards, so references and iterators into it stay valid.
 */
#include "Features/Settings/Choosers/SymbolKeywords.hpp"

#include "Utilities/TextNormalization.hpp"

#include <algorithm>

namespace tessarune::SymbolKeywords {

namespace {

// The program's name read in two Japanese ways.
#define LUREL_JA_1 "ルレル"
// Both spellings are listed because the search does not treat katakana and hiragana as equal. The
// katakana one comes first in the two entries that use them, and so it becomes their readable
// name: circle.hexagongrid reads as "ルレル".
#define LUREL_JA_2 "るれる"

// Converts the literals to Qt strings in one pass and keeps the order of both the symbols and
// their words. The literals are read as UTF-8, so this source has to be compiled with UTF-8 as the
// encoding of narrow strings; otherwise the Japanese words would turn into other characters and
// neither search nor readable names would work for them.
std::vector<std::pair<QString, QStringList>> build() {
    // The order of the words matters: the first one with a character outside ASCII becomes the
    // symbol's readable name. star.fill lists "星" before "お気に入り", so it is named after the former;
    // swapping them would change the name but not the search. English words may stand anywhere in
    // the list, as they are skipped for the name. Spellings a user may type in either kana need an
    // entry each, as "はさみ" and "ハサミ" under scissors. A word repeated within one list changes no
    // result.
    const std::vector<std::pair<const char*, std::vector<const char*>>> raw = {
        {"circle.hexagongrid.fill", {"lurel", LUREL_JA_1, LUREL_JA_2, "ロゴ", "logo", "flower", "menu", "brand"}},
        {"circle.hexagongrid", {"lurel", LUREL_JA_1, LUREL_JA_2, "ロゴ", "logo", "flower", "outline"}},
        {"star.fill", {"star", "favorite", "星", "お気に入り", "スター"}},
        {"heart.fill", {"heart", "love", "like", "ハート", "好き", "いいね"}},
        {"bolt.fill", {"bolt", "lightning", "fast", "稲妻", "雷", "高速", "電気"}},
        {"flame.fill", {"fire", "hot", "炎", "火", "人気", "ホット", "burn"}},
        {"moon.fill", {"moon", "night", "dark", "月", "夜", "ダーク"}},
        {"sun.max.fill", {"sun", "day", "bright", "太陽", "晴れ", "明るい"}},
        {"bell.fill", {"bell", "notification", "alert", "ベル", "通知", "アラート"}},
        {"bookmark.fill", {"bookmark", "save", "ブックマーク", "しおり", "保存"}},
        {"tag.fill", {"tag", "label", "price", "タグ", "ラベル", "値札"}},
        {"folder.fill", {"folder", "directory", "フォルダ", "ディレクトリ", "ファイル"}},
        {"doc.fill", {"document", "file", "page", "書類", "ファイル", "文書"}},
        {"doc.on.doc", {"copy", "duplicate", "コピー", "複製", "書類"}},
        {"tray.full.fill", {"tray", "inbox", "archive", "トレイ", "受信箱", "アーカイブ"}},
        {"magnifyingglass", {"search", "find", "zoom", "検索", "探す", "虫眼鏡", "ズーム", "spotlight", "look"}},
        {"gearshape.fill", {"settings", "preferences", "config", "設定", "環境設定", "歯車", "コンフィグ", "option"}},
        {"gearshape", {"settings", "preferences", "gear", "設定", "歯車"}},
        {"terminal.fill", {"terminal", "console", "shell", "ターミナル", "コンソール", "cli", "command line", "コマンド"}},
        {"command", {"command", "shortcut", "key", "コマンド", "ショートカット", "キー"}},
        {"checkmark.circle.fill", {"check", "done", "ok", "完了", "チェック", "確認"}},
        {"plus.circle.fill", {"add", "plus", "new", "追加", "プラス", "新規"}},
        {"trash.fill", {"trash", "delete", "remove", "ゴミ箱", "削除", "捨てる"}},
        {"pin.fill", {"pin", "keep", "ピン", "固定", "留める"}},
        {"clock.fill", {"clock", "time", "時計", "時間", "時刻"}},
        {"calendar", {"calendar", "date", "schedule", "カレンダー", "日付", "予定"}},
        {"lock.fill", {"lock", "secure", "private", "ロック", "鍵", "施錠"}},
        {"key.fill", {"key", "password", "キー", "鍵", "パスワード"}},
        {"power", {"power", "shutdown", "off", "電源", "シャットダウン", "オフ"}},
        {"link", {"link", "url", "chain", "リンク", "鎖", "接続"}},
        {"paperclip", {"paperclip", "attach", "attachment", "クリップ", "添付"}},
        {"scissors", {"scissors", "cut", "はさみ", "ハサミ", "切り取り", "カット"}},
        {"square.and.arrow.up", {"share", "export", "upload", "共有", "書き出し", "アップロード"}},
        {"square.and.arrow.down", {"download", "import", "save", "ダウンロード", "読み込み", "保存"}},
        {"arrow.clockwise", {"reload", "refresh", "redo", "再読み込み", "更新", "やり直し"}},
        {"wand.and.stars", {"magic", "wand", "auto", "魔法", "自動", "ステッキ"}},
        {"arrow.up", {"up", "上", "上へ"}},
        {"arrow.down", {"down", "下", "下へ"}},
        {"arrow.left", {"left", "back", "左", "左へ", "戻る"}},
        {"arrow.right", {"right", "forward", "右", "右へ", "進む"}},
        {"arrow.counterclockwise", {"undo", "revert", "back", "元に戻す", "取り消し", "戻す"}},
        {"arrow.uturn.left", {"undo", "back", "return", "元に戻す", "戻る", "uターン"}},
        {"arrow.uturn.right", {"redo", "forward", "やり直す", "進む", "uターン"}},
        {"arrow.triangle.2.circlepath", {"sync", "refresh", "loop", "同期", "更新", "繰り返し"}},
        {"arrow.up.left.and.arrow.down.right", {"expand", "fullscreen", "maximize", "拡大", "全画面", "最大化"}},
        {"arrow.down.right.and.arrow.up.left", {"shrink", "collapse", "minimize", "縮小", "最小化", "元のサイズ"}},
        {"chevron.right", {"next", "right", "more", "次へ", "右", "進む"}},
        {"chevron.left", {"previous", "left", "back", "前へ", "左", "戻る"}},
        {"macwindow", {"window", "app", "ウィンドウ", "窓", "アプリ"}},
        {"macwindow.on.rectangle", {"windows", "stack", "overlap", "ウィンドウ", "重ねる", "複数"}},
        {"rectangle.lefthalf.inset.filled", {"left half", "left", "左半分", "左", "snap", "整列", "タイル"}},
        {"rectangle.righthalf.inset.filled", {"right half", "right", "右半分", "右", "snap", "整列", "タイル"}},
        {"rectangle.tophalf.inset.filled", {"top half", "top", "上半分", "上", "snap", "整列", "タイル"}},
        {"rectangle.bottomhalf.inset.filled", {"bottom half", "bottom", "下半分", "下", "snap", "整列", "タイル"}},
        {"rectangle.center.inset.filled", {"center", "middle", "中央", "真ん中", "整列"}},
        {"square.grid.2x2.fill", {"grid", "apps", "tiles", "グリッド", "格子", "タイル"}},
        {"square.grid.3x3.fill", {"grid", "launcher", "apps", "グリッド", "一覧", "ランチャー"}},
        {"menubar.rectangle", {"menu bar", "menu", "top bar", "メニューバー", "メニュー"}},
        {"dock.rectangle", {"dock", "taskbar", "panel", "ドック", "タスクバー", "パネル"}},
        {"envelope.fill", {"mail", "email", "メール", "封筒", "message", "メッセージ", "送信", "受信", "inbox", "letter"}},
        {"envelope.open.fill", {"mail", "read", "opened", "メール", "開封", "既読"}},
        {"envelope.badge.fill", {"mail", "unread", "new mail", "メール", "未読", "新着"}},
        {"paperplane.fill", {"send", "submit", "送信", "送る", "投稿", "飛行機", "submit", "post"}},
        {"bubble.left.fill", {"chat", "comment", "speech", "チャット", "コメント", "吹き出し"}},
        {"message.fill", {"message", "chat", "sms", "メッセージ", "チャット", "会話"}},
        {"phone.fill", {"phone", "call", "電話", "通話", "発信"}},
        {"video.fill", {"video", "camera", "meeting", "ビデオ", "動画", "会議"}},
        {"mic.fill", {"microphone", "mic", "record", "マイク", "録音", "音声"}},
        {"mic.slash.fill", {"mute", "microphone off", "ミュート", "マイクオフ", "消音"}},
        {"person.fill", {"person", "user", "account", "人", "ユーザー", "アカウント"}},
        {"person.2.fill", {"people", "group", "team", "人々", "グループ", "チーム"}},
        {"at", {"at", "email", "mention", "アット", "メンション", "アットマーク"}},
        {"megaphone.fill", {"announce", "megaphone", "broadcast", "お知らせ", "拡声器", "告知"}},
        {"play.fill", {"play", "start", "再生", "開始", "プレイ"}},
        {"pause.fill", {"pause", "wait", "一時停止", "停止", "ポーズ"}},
        {"stop.fill", {"stop", "end", "停止", "終了", "ストップ"}},
        {"forward.fill", {"fast forward", "forward", "早送り", "進む"}},
        {"backward.fill", {"rewind", "backward", "巻き戻し", "戻る"}},
        {"forward.end.fill", {"next", "skip", "next track", "次", "次の曲", "スキップ"}},
        {"backward.end.fill", {"previous", "back", "previous track", "前", "前の曲", "戻る"}},
        {"shuffle", {"shuffle", "random", "シャッフル", "ランダム", "混ぜる"}},
        {"repeat", {"repeat", "loop", "リピート", "繰り返し", "ループ"}},
        {"speaker.wave.2.fill", {"volume", "sound", "speaker", "音量", "サウンド", "スピーカー"}},
        {"speaker.slash.fill", {"mute", "silent", "sound off", "ミュート", "消音", "無音"}},
        {"music.note", {"music", "song", "note", "音楽", "曲", "音符"}},
        {"headphones", {"headphones", "audio", "listen", "ヘッドホン", "イヤホン", "音声"}},
        {"photo.fill", {"photo", "image", "picture", "写真", "画像", "フォト"}},
        {"camera.fill", {"camera", "photo", "screenshot", "カメラ", "撮影", "スクリーンショット"}},
        {"film.fill", {"film", "movie", "cinema", "映画", "フィルム", "動画"}},
        {"tv.fill", {"tv", "television", "screen", "テレビ", "画面", "番組"}},
        {"slider.horizontal.3", {"sliders", "adjust", "controls", "調整", "スライダー", "コントロール"}},
        {"house.fill", {"home", "house", "ホーム", "家", "自宅"}},
        {"building.2.fill", {"office", "building", "company", "会社", "ビル", "オフィス"}},
        {"car.fill", {"car", "drive", "vehicle", "車", "自動車", "運転"}},
        {"airplane", {"airplane", "flight", "travel", "飛行機", "旅行", "フライト"}},
        {"cart.fill", {"cart", "shopping", "buy", "カート", "買い物", "購入"}},
        {"bag.fill", {"bag", "shopping", "store", "バッグ", "買い物", "ショップ"}},
        {"creditcard.fill", {"credit card", "payment", "pay", "クレジットカード", "支払い", "決済"}},
        {"gift.fill", {"gift", "present", "ギフト", "プレゼント", "贈り物"}},
        {"shippingbox.fill", {"box", "package", "shipping", "箱", "荷物", "配送"}},
        {"wrench.and.screwdriver.fill", {"tools", "repair", "fix", "工具", "修理", "ツール"}},
        {"hammer.fill", {"hammer", "build", "tool", "ハンマー", "ビルド", "金槌"}},
        {"paintbrush.fill", {"paint", "brush", "design", "ペイント", "筆", "デザイン"}},
        {"pencil", {"pencil", "edit", "write", "鉛筆", "編集", "書く"}},
        {"highlighter", {"highlighter", "highlight", "marker", "蛍光ペン", "ハイライト", "マーカー"}},
        {"eyedropper", {"eyedropper", "color picker", "pick color", "スポイト", "色", "カラー"}},
        {"ruler.fill", {"ruler", "measure", "size", "定規", "測る", "サイズ"}},
        {"book.fill", {"book", "read", "library", "本", "読書", "ライブラリ"}},
        {"newspaper.fill", {"news", "newspaper", "article", "ニュース", "新聞", "記事"}},
        {"map.fill", {"map", "directions", "location", "地図", "マップ", "経路"}},
        {"globe", {"globe", "web", "internet", "world", "地球", "ウェブ", "インターネット", "世界"}},
        {"flag.fill", {"flag", "mark", "report", "旗", "フラグ", "目印"}},
        {"trophy.fill", {"trophy", "award", "win", "トロフィー", "優勝", "賞"}},
        {"lightbulb.fill", {"idea", "light", "tip", "アイデア", "電球", "ヒント"}},
        {"battery.100", {"battery", "charge", "power", "バッテリー", "充電", "電池"}},
        {"wifi", {"wifi", "wireless", "network", "ワイファイ", "無線", "ネットワーク"}},
        {"antenna.radiowaves.left.and.right", {"antenna", "broadcast", "signal", "アンテナ", "電波", "放送"}},
        {"cloud.fill", {"cloud", "weather", "icloud", "雲", "くもり", "クラウド"}},
        {"cloud", {"cloud", "outline", "雲", "クラウド"}},
        {"cloud.rain.fill", {"rain", "weather", "雨", "天気", "雨天"}},
        {"cloud.heavyrain.fill", {"heavy rain", "storm", "大雨", "豪雨", "天気"}},
        {"cloud.snow.fill", {"snow", "winter", "雪", "冬", "天気"}},
        {"cloud.bolt.fill", {"thunder", "storm", "雷", "雷雨", "天気"}},
        {"cloud.bolt.rain.fill", {"thunderstorm", "rain", "雷雨", "嵐", "天気"}},
        {"cloud.sun.fill", {"partly cloudy", "weather", "晴れ時々曇り", "天気", "くもり"}},
        {"cloud.fog.fill", {"fog", "mist", "霧", "もや", "天気"}},
        {"sun.min.fill", {"dim", "low brightness", "薄暗い", "明るさ", "太陽"}},
        {"moon.stars.fill", {"night", "sleep", "bedtime", "夜", "睡眠", "おやすみ"}},
        {"wind", {"wind", "breeze", "風", "強風", "天気"}},
        {"snowflake", {"snowflake", "cold", "snow", "雪の結晶", "寒い", "雪"}},
        {"thermometer.sun.fill", {"temperature", "heat", "hot", "気温", "暑い", "温度"}},
        {"drop.fill", {"drop", "water", "liquid", "しずく", "水", "水滴"}},
        {"umbrella.fill", {"umbrella", "rain", "傘", "雨", "雨具"}},
        {"tornado", {"tornado", "storm", "竜巻", "嵐", "災害"}},
        {"rainbow", {"rainbow", "color", "虹", "レインボー", "カラフル"}},
    };
    std::vector<std::pair<QString, QStringList>> out;
    // One output pair is made per entry, so this reservation is exact and the vector doesn't grow
    // in the loop.
    out.reserve(raw.size());
    for (const auto& [name, keywords] : raw) {
        QStringList list;
        for (const char* keyword : keywords) {
            // The same kana can be stored as one character or as a base plus a combining mark, "ガ"
            // for example. The search compares characters one by one, so the words are brought to
            // the composed form here, once, and a query has to arrive in that form too.
            list.append(nfc(QString::fromUtf8(keyword)));
        }
        // The symbol name is used as it stands, without normalization. It has to equal the name
        // that callers pass to matches() and readableName(), because map() looks it up exactly.
        out.emplace_back(QString::fromUtf8(name), list);
    }
    return out;
}

} // namespace

// The table in written order, for callers that go through all entries; map() serves lookups by
// name and has no defined order. The local static is initialized once, even if several threads
// make the first call together, and lives until the program ends.
const std::vector<std::pair<QString, QStringList>>& table() {
    static const std::vector<std::pair<QString, QStringList>> pairs = build();
    return pairs;
}

// Built from table(), so the two can't disagree about a symbol's words. The string lists share
// their data with those in the table, which makes the second container cheap. If a name were
// entered twice in the table, the later entry would replace the earlier one here, while table()
// would still hold both.
const QHash<QString, QStringList>& map() {
    static const QHash<QString, QStringList> byName = [] {
        QHash<QString, QStringList> out;
        for (const auto& [name, keywords] : table()) {
            out.insert(name, keywords);
        }
        return out;
    }();
    return byName;
}

bool matches(const QString& name, const QString& query) {
    const auto found = map().constFind(name);
    // Symbols without an entry are normal, and they never match here. keyboard has none, so even
    // the query "keyboard" gives false; a caller that wants such symbols found has to compare the
    // name separately.
    if (found == map().cend()) {
        return false;
    }
    for (const QString& keyword : *found) {
        // Lowering the case at this point lets the table contain capitals without harm. It does
        // nothing for kana, so a query in hiragana doesn't find a word written in katakana. The
        // first hit ends the search, and the order of the words has no influence on the result.
        if (keyword.toLower().contains(query)) {
            return true;
        }
    }
    return false;
}

namespace {

// A plain test for at least one character outside ASCII, which is enough to tell the table's two
// languages apart. "uターン" counts as Japanese in spite of its first letter, and empty text does
// not. An accented Latin letter would count too, so a word such as "café" placed before the
// Japanese ones would become the symbol's readable name.
bool isJapanese(const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() > 0x7f; });
}

// Translates single parts of a symbol name, the pieces between the dots, for symbols that have no
// entry in the keyword table. The keys are compared exactly and are therefore lower case. Several
// keys may share a translation, as "fill" and "filled" do. The entry for "fill" has a second use:
// readableName() appends it to names taken from the keywords, and without it those names would end
// in a bare space.
const QHash<QString, QString>& japaneseWords() {
    static const QHash<QString, QString> words = {
        {QStringLiteral("allergens"), QStringLiteral("アレルゲン")},
        {QStringLiteral("and"), QStringLiteral("と")},
        {QStringLiteral("ant"), QStringLiteral("アリ")},
        {QStringLiteral("app"), QStringLiteral("アプリ")},
        {QStringLiteral("apps"), QStringLiteral("アプリ")},
        {QStringLiteral("arrow"), QStringLiteral("矢印")},
        {QStringLiteral("arrowshape"), QStringLiteral("矢印")},
        {QStringLiteral("backward"), QStringLiteral("戻る")},
        {QStringLiteral("badge"), QStringLiteral("バッジ")},
        {QStringLiteral("bell"), QStringLiteral("ベル")},
        {QStringLiteral("below"), QStringLiteral("下")},
        {QStringLiteral("bicycle"), QStringLiteral("自転車")},
        {QStringLiteral("bookmark"), QStringLiteral("ブックマーク")},
        {QStringLiteral("bottomleft"), QStringLiteral("左下")},
        {QStringLiteral("bottomright"), QStringLiteral("右下")},
        {QStringLiteral("bubble"), QStringLiteral("吹き出し")},
        {QStringLiteral("bullet"), QStringLiteral("箇条書き")},
        {QStringLiteral("bus"), QStringLiteral("バス")},
        {QStringLiteral("camera"), QStringLiteral("カメラ")},
        {QStringLiteral("captions"), QStringLiteral("字幕")},
        {QStringLiteral("checklist"), QStringLiteral("チェックリスト")},
        {QStringLiteral("checkmark"), QStringLiteral("チェック")},
        {QStringLiteral("chevron"), QStringLiteral("山括弧")},
        {QStringLiteral("circle"), QStringLiteral("丸")},
        {QStringLiteral("click"), QStringLiteral("クリック")},
        {QStringLiteral("clipboard"), QStringLiteral("クリップボード")},
        {QStringLiteral("compact"), QStringLiteral("小")},
        {QStringLiteral("crop"), QStringLiteral("切り抜き")},
        {QStringLiteral("cross"), QStringLiteral("十字")},
        {QStringLiteral("cube"), QStringLiteral("立方体")},
        {QStringLiteral("cup"), QStringLiteral("カップ")},
        {QStringLiteral("cursor"), QStringLiteral("カーソル")},
        {QStringLiteral("cursorarrow"), QStringLiteral("ポインタ")},
        {QStringLiteral("dashed"), QStringLiteral("破線")},
        {QStringLiteral("delete"), QStringLiteral("削除")},
        {QStringLiteral("diamond"), QStringLiteral("ひし形")},
        {QStringLiteral("display"), QStringLiteral("画面")},
        {QStringLiteral("divide"), QStringLiteral("割る")},
        {QStringLiteral("doc"), QStringLiteral("書類")},
        {QStringLiteral("dot"), QStringLiteral("点")},
        {QStringLiteral("down"), QStringLiteral("下")},
        {QStringLiteral("ellipsis"), QStringLiteral("三点")},
        {QStringLiteral("envelope"), QStringLiteral("封筒")},
        {QStringLiteral("exclamationmark"), QStringLiteral("感嘆符")},
        {QStringLiteral("fill"), QStringLiteral("塗り")},
        {QStringLiteral("filled"), QStringLiteral("塗り")},
        {QStringLiteral("flag"), QStringLiteral("旗")},
        {QStringLiteral("folder"), QStringLiteral("フォルダ")},
        {QStringLiteral("forward"), QStringLiteral("進む")},
        {QStringLiteral("forwardslash"), QStringLiteral("スラッシュ")},
        {QStringLiteral("full"), QStringLiteral("満杯")},
        {QStringLiteral("gobackward"), QStringLiteral("戻る")},
        {QStringLiteral("goforward"), QStringLiteral("進む")},
        {QStringLiteral("grid"), QStringLiteral("格子")},
        {QStringLiteral("group"), QStringLiteral("グループ")},
        {QStringLiteral("guitars"), QStringLiteral("ギター")},
        {QStringLiteral("hand"), QStringLiteral("手")},
        {QStringLiteral("hare"), QStringLiteral("ウサギ")},
        {QStringLiteral("heart"), QStringLiteral("ハート")},
        {QStringLiteral("hifispeaker"), QStringLiteral("スピーカー")},
        {QStringLiteral("horizontal"), QStringLiteral("横")},
        {QStringLiteral("inset"), QStringLiteral("内側")},
        {QStringLiteral("iphone"), QStringLiteral("スマートフォン")},
        {QStringLiteral("keyboard"), QStringLiteral("キーボード")},
        {QStringLiteral("leading"), QStringLiteral("先頭")},
        {QStringLiteral("left"), QStringLiteral("左")},
        {QStringLiteral("lefthalf"), QStringLiteral("左半分")},
        {QStringLiteral("line"), QStringLiteral("線")},
        {QStringLiteral("list"), QStringLiteral("リスト")},
        {QStringLiteral("lock"), QStringLiteral("鍵")},
        {QStringLiteral("macro"), QStringLiteral("マクロ")},
        {QStringLiteral("macwindow"), QStringLiteral("ウインドウ")},
        {QStringLiteral("magicmouse"), QStringLiteral("マウス")},
        {QStringLiteral("mic"), QStringLiteral("マイク")},
        {QStringLiteral("moon"), QStringLiteral("月")},
        {QStringLiteral("music"), QStringLiteral("音楽")},
        {QStringLiteral("nosign"), QStringLiteral("禁止")},
        {QStringLiteral("note"), QStringLiteral("音符")},
        {QStringLiteral("on"), QStringLiteral("の上")},
        {QStringLiteral("pencil"), QStringLiteral("鉛筆")},
        {QStringLiteral("person"), QStringLiteral("人")},
        {QStringLiteral("personalhotspot"), QStringLiteral("テザリング")},
        {QStringLiteral("phone"), QStringLiteral("電話")},
        {QStringLiteral("photo"), QStringLiteral("写真")},
        {QStringLiteral("pianokeys"), QStringLiteral("鍵盤")},
        {QStringLiteral("play"), QStringLiteral("再生")},
        {QStringLiteral("playpause"), QStringLiteral("再生・一時停止")},
        {QStringLiteral("plus"), QStringLiteral("プラス")},
        {QStringLiteral("portrait"), QStringLiteral("縦")},
        {QStringLiteral("powersleep"), QStringLiteral("スリープ")},
        {QStringLiteral("questionmark"), QStringLiteral("疑問符")},
        {QStringLiteral("quote"), QStringLiteral("引用")},
        {QStringLiteral("radiowaves"), QStringLiteral("電波")},
        {QStringLiteral("record"), QStringLiteral("録音")},
        {QStringLiteral("rectangle"), QStringLiteral("四角")},
        {QStringLiteral("rectangular"), QStringLiteral("四角")},
        {QStringLiteral("right"), QStringLiteral("右")},
        {QStringLiteral("saucer"), QStringLiteral("受け皿")},
        {QStringLiteral("shield"), QStringLiteral("盾")},
        {QStringLiteral("sidebar"), QStringLiteral("サイドバー")},
        {QStringLiteral("signature"), QStringLiteral("署名")},
        {QStringLiteral("size"), QStringLiteral("サイズ")},
        {QStringLiteral("slash"), QStringLiteral("斜線")},
        {QStringLiteral("smaller"), QStringLiteral("小")},
        {QStringLiteral("speaker"), QStringLiteral("スピーカー")},
        {QStringLiteral("split"), QStringLiteral("分割")},
        {QStringLiteral("square"), QStringLiteral("四角")},
        {QStringLiteral("squares"), QStringLiteral("四角")},
        {QStringLiteral("stack"), QStringLiteral("重ね")},
        {QStringLiteral("star"), QStringLiteral("星")},
        {QStringLiteral("staroflife"), QStringLiteral("救急")},
        {QStringLiteral("stars"), QStringLiteral("星")},
        {QStringLiteral("tap"), QStringLiteral("タップ")},
        {QStringLiteral("terminal"), QStringLiteral("ターミナル")},
        {QStringLiteral("text"), QStringLiteral("テキスト")},
        {QStringLiteral("textformat"), QStringLiteral("文字書式")},
        {QStringLiteral("timer"), QStringLiteral("タイマー")},
        {QStringLiteral("to"), QStringLiteral("へ")},
        {QStringLiteral("topleft"), QStringLiteral("左上")},
        {QStringLiteral("topright"), QStringLiteral("右上")},
        {QStringLiteral("trash"), QStringLiteral("ゴミ箱")},
        {QStringLiteral("tray"), QStringLiteral("トレイ")},
        {QStringLiteral("triangle"), QStringLiteral("三角")},
        {QStringLiteral("trianglebadge"), QStringLiteral("三角")},
        {QStringLiteral("trianglehead"), QStringLiteral("三角")},
        {QStringLiteral("turn"), QStringLiteral("回転")},
        {QStringLiteral("uiwindow"), QStringLiteral("ウインドウ")},
        {QStringLiteral("up"), QStringLiteral("上")},
        {QStringLiteral("uturn"), QStringLiteral("Uターン")},
        {QStringLiteral("viewfinder"), QStringLiteral("ファインダー")},
        {QStringLiteral("water"), QStringLiteral("水")},
        {QStringLiteral("wave"), QStringLiteral("波")},
        {QStringLiteral("waveform"), QStringLiteral("波形")},
        {QStringLiteral("waves"), QStringLiteral("波")},
        {QStringLiteral("xmark"), QStringLiteral("バツ")},
        {QStringLiteral("zzz"), QStringLiteral("睡眠")},
    };
    return words;
}

} // namespace

// Prefers a word from the keyword table and translates the parts of the name otherwise.
// gearshape.fill has an entry whose first Japanese word is "設定", which gives "設定 塗り".
// person.crop.circle.fill has none and becomes "人 切り抜き 丸 塗り". The result is meant for reading and
// can't serve as a key, because different symbols may get the same one: arrow.counterclockwise and
// arrow.uturn.left both read as "元に戻す". An empty name gives an empty result.
QString readableName(const QString& name) {
    // Split before the lookup because both ways need the parts: the first to see whether the
    // symbol is filled, the second to translate them. Empty parts are dropped, so doubled dots
    // leave no doubled spaces.
    QStringList parts = name.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    const auto keywords = map().constFind(name);
    if (keywords != map().cend()) {
        // Takes the first hit in written order. An entry with English words only would leave this
        // block without a result and go on to the translation by parts below.
        const auto japanese = std::find_if(keywords->cbegin(), keywords->cend(), isJapanese);
        if (japanese != keywords->cend()) {
            // The filled and the outlined symbol share their keywords, not their names.
            const bool filled = parts.contains(QStringLiteral("fill")) || parts.contains(QStringLiteral("filled"));
            // Without the added word, gearshape and gearshape.fill would both read as "設定". The
            // test above compares whole parts, so it needs both forms:
            // rectangle.lefthalf.inset.filled ends in "filled" and becomes "左半分 塗り".
            return filled ? *japanese + QLatin1Char(' ') + japaneseWords().value(QStringLiteral("fill")) : *japanese;
        }
    }
    for (QString& part : parts) {
        // A part without a translation is its own default and stays as it is, which keeps numbers
        // and sizes: rectangle.split.2x1 becomes "四角 分割 2x1". An unknown English word likewise
        // remains visible and isn't lost.
        part = japaneseWords().value(part, part);
    }
    // The parts keep the order of the symbol name; no Japanese word order is attempted.
    return parts.join(QLatin1Char(' '));
}

} // namespace tessarune::SymbolKeywords
