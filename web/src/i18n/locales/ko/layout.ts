import type { LayoutMessages } from "../zh-CN/layout";

const messages: LayoutMessages = {
  "header": {
    "title": "ravloMD",
    "ariaLabel": "상단 탐색",
    "openNavigation": "탐색 메뉴 열기",
    "collapseSider": "사이드바 접기",
    "expandSider": "사이드바 펼치기",
    "themeSelect": "테마 선택"
  },
  "sider": {
    "edgeExpand": "사이드바 펼치기",
    "edgeCollapse": "사이드바 접기",
    "documentList": "문서 목록",
    "editorSider": "편집기 사이드바",
    "tabs": {
      "workspace": "작업 공간",
      "documents": "문서",
      "search": "검색",
      "outline": "개요",
      "cheatsheet": "Markdown 치트시트",
      "shortcuts": "단축키",
      "theme": "테마",
      "frontmatter": "문서 속성",
      "writingAid": "글쓰기 보조",
      "resourceInfo": "리소스 정보"
    }
  },
  "activityBar": {
    "explorer": "탐색기",
    "search": "검색",
    "outline": "개요",
    "help": "도움말"
  },
  "contextMenu": {
    "refresh": "페이지 새로 고침",
    "backToTop": "맨 위로",
    "fullscreen": "전체 화면",
    "lightMode": "라이트 모드",
    "darkMode": "다크 모드",
    "exportAs": "내보내기",
    "exportMarkdown": "Markdown으로 내보내기",
    "exportHtml": "단일 페이지 HTML로 내보내기",
    "menuBar": "상단 표시줄",
    "tabBar": "탭 표시줄"
  },
  "statusBar": {
    "toggleLeftSider": "왼쪽 사이드바 전환",
    "toggleRightSider": "오른쪽 사이드바 전환",
    "toggleToolbar": "기본 도구 모음 전환"
  },
  "toolbar": {
    "loadDemo": "샘플 문서 불러오기",
    "loadDemoConfirmTitle": "샘플 문서 불러오기",
    "loadDemoConfirmContent": "샘플 문서를 불러오면 현재 내용이 지워집니다. 계속할까요?",
    "loadDemoOk": "불러오기",
    "wechatMenu": "WeChat 공식 계정",
    "wechatDrafts": "공식 계정 임시 저장함"
  },
  "errorBoundary": {
    "title": "페이지를 불러오지 못했습니다",
    "unknownError": "알 수 없는 오류가 발생했습니다"
  },
  "menu": {
    "writingAidTypewriter": "타자기 스크롤",
    "writingAidFocus": "포커스 모드",
    "zenMode": "젠 모드 전환",
    "writingAidSettings": "글쓰기 보조 설정"
  },
  "backToTop": "맨 위로",
  "exportHtml": {
    "themeToggle": "라이트 / 다크 전환",
    "openToc": "목차 열기",
    "tocTitle": "목차"
  }
};

export default messages;
