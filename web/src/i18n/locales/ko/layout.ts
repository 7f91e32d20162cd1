import type { LayoutMessages } from "../zh-CN/layout";

const messages: LayoutMessages = {
  "sider": {
    "edgeExpand": "사이드바 펼치기",
    "edgeCollapse": "사이드바 접기",
    "tabs": {
      "outline": "개요",
      "cheatsheet": "Markdown 치트시트",
      "shortcuts": "단축키"
    }
  },
  "errorBoundary": {
    "title": "페이지를 불러오지 못했습니다",
    "unknownError": "알 수 없는 오류가 발생했습니다"
  },
  "menu": {
    "writingAidTypewriter": "타자기 스크롤",
    "writingAidFocus": "포커스 모드"
  }
};

export default messages;
