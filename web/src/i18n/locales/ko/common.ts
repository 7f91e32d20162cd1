import type { CommonMessages } from "../zh-CN/common";

const messages: CommonMessages = {
  "ok": "확인",
  "cancel": "취소",
  "close": "닫기",
  "retry": "다시 시도",
  "edit": "편집",
  "delete": "삭제",
  "save": "저장",
  "loading": "불러오는 중...",
  "auto": "자동",
  "fullscreenFailed": "전체 화면 전환에 실패했습니다",
  "time": {
    "justNow": "방금 전",
    "minutesAgo": "{{count}}분 전",
    "hoursAgo": "{{count}}시간 전",
    "daysAgo": "{{count}}일 전",
  },
  "notFound": {
    "subtitle": "요청하신 페이지를 찾을 수 없습니다",
    "backHome": "홈으로 돌아가기",
  },
  "action": {
    "openFolder": "폴더 열기",
    "openFolderFailed": "{{path}}을(를) 열 수 없습니다",
    "stillRunning": "{{label}} 진행 중입니다. 완료될 때까지 기다려 주세요",
    "cancelling": "마무리 중…",
    "leaveBlockedTitle": "아직 디스크에 쓰는 중입니다",
    "leaveBlockedDesc":
      "{{label}}이(가) 진행 중입니다. 끝난 뒤 닫아 주세요. 도중에 나가면 불완전한 파일이 남을 수 있습니다.",
  },
  "notice": {
    "title": "알림",
    "clear": "지우기",
    "clearOne": "이 알림 지우기",
    "empty": "알림 없음",
  },
  "localeSwitcher": {
    "tooltip": "인터페이스 언어 전환",
  },
};

export default messages;
