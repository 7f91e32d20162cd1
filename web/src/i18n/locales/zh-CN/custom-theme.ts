// Texts of the "custom-theme" namespace in simplified Chinese, the reference language:
// every other language holds exactly these keys.
const messages = {
  "palette": {
    "fixedWhite": "固定白",
    "suffixAlpha": "级透明",
    "suffixText": "级文本",
    "suffixFill": "级填充"
  },
  "elements": {
    "page": "页面",
    "yaml": "文档属性",
    "toc": "目录",
    "heading": "标题",
    "paragraph": "段落",
    "bold": "粗体",
    "italic": "斜体",
    "link": "链接",
    "strikethrough": "删除线",
    "underline": "下划线",
    "highlight": "高亮",
    "kbd": "键盘输入",
    "sup": "上标",
    "sub": "下标",
    "emoji": "表情",
    "footnote": "脚注",
    "divider": "分隔线",
    "quote": "引用",
    "list": "列表",
    "code": "代码",
    "image": "图片",
    "table": "表格",
    "math": "数学公式",
    "mermaid": "Mermaid 图表"
  },
  "pd": {
    "279": "背景颜色",
    "280": "背景渐变",
    "281": "无渐变",
    "282": "线性渐变",
    "283": "径向渐变",
    "284": "渐变色值",
    "285": "背景图片 URL",
    "286": "https://… / data:image/…",
    "287": "背景图平铺",
    "288": "平铺",
    "289": "不平铺",
    "290": "水平平铺",
    "291": "垂直平铺",
    "292": "背景图尺寸",
    "293": "自动",
    "294": "覆盖",
    "295": "包含",
    "296": "背景图位置",
    "297": "居中",
    "298": "顶部",
    "299": "底部",
    "300": "左侧",
    "301": "右侧"
  }
};

export type CustomThemeMessages = typeof messages;
export default messages;
