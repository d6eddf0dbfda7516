/*
 * Holds the fixed texts the session sends and the menu table behind its numbered choices.
 */
#include "tools/hostsim/host_texts.h"

namespace tavlin::hostsim {

const char* const HostName = " 塔林中文信息站 Tavlin HZ Host ";
const char* const Greeting =
    "欢迎您来到塔林中文信息站！\n"
    "这里的中文用 HZ 编码传送，七位线路也能看汉字。\n"
    "请输入下面的号码，然后按回车键。";
const char* const Prompt = "请选择> ";
const char* const UnknownChoice = "没有这个选项，请输入 m 看菜单。";
const char* const Goodbye = "谢谢光临，再见！欢迎下次再来。";
const char* const NoFileText = "现在没有可以发送的文件。";
const char* const AnsiTitle = "塔林彩色公告板";
// Drawn from row 5 inside a box whose bottom edge is row 12, so seven lines fit.
const char* const AnsiBody =
    "这一页是给 ANSI 终端看的：颜色、光标定位和方框。\n"
    "在 Tavlin 的 ANSI 仿真里，它和今天的公告板一样显示。\n"
    "下面是十六种颜色、二百五十六色的灰阶和真彩色。";

namespace {

// Row order is the order on the screen. Keys must differ from each other and from "m", "menu" and
// "bye", which are handled before this table is searched.
const TMenuEntry Entries[] = {
    {"1", "今日天气",
     "【今日天气】\n"
     "早上有雾，出门开车请慢行。\n"
     "中午以后天气转晴，气温十八到二十四度。\n"
     "晚上吹东南风，风力二到三级。\n"
     "明天多云，有时有小雨，请带好雨伞。\n"
     "后天天气晴朗，适合到公园里散步。"},
    {"2", "本站新闻",
     "【本站新闻】\n"
     "一、本站新开中文文件区，欢迎大家上传文章。\n"
     "二、晚上十点到十二点线路比较忙，请耐心等待。\n"
     "三、新用户请先看使用说明，再到留言板发言。\n"
     "四、本站电话号码不变，速度最高二千四百。\n"
     "五、有问题请写信给站长，我们会尽快回答。"},
    {"3", "小诗一首",
     "【小河】\n"
     "山下一条小河，\n"
     "白天唱着歌，晚上说着话。\n"
     "河边的柳树长长的头发，\n"
     "一直垂到水里去。\n"
     "月亮出来的时候，\n"
     "小河把月亮抱在怀里，\n"
     "慢慢地送到很远很远的地方。"},
    {"4", "使用说明",
     "【使用说明】\n"
     "一、汉字在线路上是两个七位字节，前后有分隔符。\n"
     "二、分隔符的开头是波浪号加左花括号，结尾是波浪号加右花括号。\n"
     "三、终端收到以后，把字节的最高位加上，就是国标码。\n"
     "四、在输入模式里，您打的英文字母会变成全角字母。\n"
     "五、输入 bye 离开本站，线路会自动挂断。\n"
     "六、输入 m 可以再看一次菜单。"},
};

}  // namespace

// The span takes its length from the array, which lives as long as the program.
std::span<const TMenuEntry> MenuEntries() { return Entries; }

}  // namespace tavlin::hostsim
