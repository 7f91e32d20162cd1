import type { EditorMessages } from "../zh-CN/editor";

const messages: EditorMessages = {
  "core": {
    "perfReportSaved": "성능 보고서를 저장했습니다: {{path}}",
    "perfReportFailed": "성능 보고서 저장에 실패했습니다. 콘솔을 확인하세요",
    "saveFailedShort": "저장 실패",
    "ariaLabel": "Markdown 편집기",
    "placeholder": "Markdown을 입력하세요...",
    "linkDefaultText": "링크",
    "persistGateTitle": "저장 안전 경고",
    "persistGateUnavailable": "내용 안전 검사를 마치지 못해 이번 저장이 안전한지 확인할 수 없습니다. 계속 편집할 수 있지만 빨리 백업을 내보내세요.",
    "persistGateRolledBack": "방금 저장한 내용을 제대로 다시 읽을 수 없습니다. 문서가 더 손상되지 않도록 이전 버전으로 되돌리고 쓰기를 멈췄습니다. 먼저 원문 백업을 내보내세요.",
    "persistGateNoRollback": "방금 저장한 내용을 제대로 다시 읽을 수 없고 이전 버전으로 되돌리는 것도 실패했습니다(이전 버전이 없거나 다른 탭에서 이 문서를 수정 중일 수 있습니다). 더 손상되지 않도록 쓰기를 멈췄습니다. 지금 바로 현재 내용을 내보내세요.",
    "autoSaveFailed": "저장에 실패했습니다. 변경 내용이 아직 저장되지 않았습니다. 저장 공간을 확인하거나 먼저 문서 백업을 내보내세요.",
    "exportToBackup": "백업 내보내기",
    "persistGateBanner": "방금 저장한 내용을 제대로 다시 읽을 수 없습니다(지금 보이는 내용의 구조가 손상되었을 수 있습니다). 이전 버전으로 되돌리고 쓰기를 멈췄습니다. 처리 방법을 정하기 전에 백업을 내보내세요.",
    "parseFallback": "문서를 해석하지 못해 빈 문서로 열었습니다. 원래 내용은 그대로 저장되어 있으며 덮어쓰지 않습니다. 처리 방법을 정하기 전에 원문 백업을 내보내세요.",
    "parseFallbackExport": "원문 내보내기",
    "parseFallbackDownloadPrevious": "이전 버전 다운로드",
    "previousVersionSuffix": "(이전 버전)",
    "noPreviousVersion": "복원할 이전 버전이 없습니다",
    "parseFallbackDiscard": "원문 버리기",
    "parseFallbackDiscardTitle": "원문을 버릴까요?",
    "parseFallbackDiscardDesc": "버리면 이 축소 보기의 내용이 원래 내용을 덮어쓰며 되돌릴 수 없습니다. 먼저 원문을 내보내세요.",
    "parseFallbackDiscardOk": "버리고 계속 편집",
    "parseFallbackDiscardCancel": "취소",
    "parseFallbackUntitled": "제목 없는 문서",
    "initFailed": "편집기를 시작하지 못했습니다",
    "reloadPage": "페이지 새로고침",
    "pluginRuntimeFailedTitle": "일부 편집기 기능이 시작되지 않았습니다",
    "pluginRuntimeFailed": "일부 편집기 확장이 시작되지 않아 관련 문법이 올바르게 저장되지 않을 수 있습니다. 먼저 백업을 내보내세요.",
    "contentDegradedTitle": "삽입한 내용의 서식이 사라졌을 수 있습니다",
    "contentDegraded": "삽입한 내용을 완전히 해석하지 못해 일부 서식이 사라졌을 수 있습니다. 확인 후 다시 시도하세요.",
    "serializeFailedTitle": "이번 변경은 저장되지 않았습니다",
    "serializeFailed": "내용을 Markdown으로 쓰지 못해 이번 변경이 저장되지 않았습니다(문서에 저장된 내용은 영향을 받지 않았습니다). 마지막 편집을 되돌리거나 먼저 백업을 내보내세요."
  },
  "toolbar": {
    "undo": "실행 취소",
    "redo": "다시 실행",
    "clearFormat": "서식 지우기",
    "heading": "제목",
    "insertParagraph": "단락 삽입",
    "bold": "굵게",
    "italic": "기울임꼴",
    "strikethrough": "취소선",
    "inlineCode": "인라인 코드",
    "highlight": "강조 표시",
    "link": "링크",
    "superscript": "위 첨자",
    "subscript": "아래 첨자",
    "underline": "밑줄",
    "quote": "인용",
    "codeBlock": "코드 블록",
    "ul": "글머리 기호 목록",
    "ol": "번호 매기기 목록",
    "dividerLine": "구분선",
    "taskList": "작업 목록",
    "table": "표",
    "image": "이미지",
    "formula": "수식",
    "mermaid": "Mermaid 다이어그램",
    "emoji": "이모지",
    "footnote": "각주",
    "linkFootnotesRemove": "링크 각주 제거",
    "linkFootnotesAdd": "모든 링크에 각주 추가",
    "closeDocument": "현재 문서 닫기",
    "cmdUnavailable": "이 위치에서는 이 작업을 할 수 없습니다"
  },
  "sider": {
    "toc": {
      "insert": "목차 삽입",
      "insertTip": "문서에 목차 블록을 삽입합니다",
      "remove": "목차 제거",
      "removeTip": "문서에서 목차 블록을 제거합니다",
      "export": "문서와 함께 내보내기"
    },
    "outlineEmpty": "제목을 추가하면 개요가 자동으로 만들어집니다"
  },
  "table": {
    "rowOps": "행 작업",
    "colOps": "열 작업",
    "tableOps": "표 작업",
    "insertRowAbove": "위에 행 삽입",
    "insertRowBelow": "아래에 행 삽입",
    "deleteRow": "이 행 삭제",
    "alignLeft": "왼쪽 정렬",
    "alignCenter": "가운데 정렬",
    "alignRight": "오른쪽 정렬",
    "insertColLeft": "왼쪽에 열 삽입",
    "insertColRight": "오른쪽에 열 삽입",
    "deleteCol": "이 열 삭제",
    "clearAll": "모두 지우기",
    "copyTable": "표 복사",
    "cutTable": "표 잘라내기",
    "deleteTable": "표 삭제",
    "copiedTable": "표를 복사했습니다",
    "cutTableDone": "표를 잘라냈습니다"
  },
  "blockHandle": {
    "moveUp": "위로 이동",
    "moveDown": "아래로 이동"
  },
  "clipboard": {
    "copying": "복사하는 중…",
    "copyFailed": "복사하지 못했습니다. 다시 시도해 주세요",
    "tocExternalAnchorHint": "목차를 복사했습니다. 다른 페이지에 붙여 넣으면 제목에 앵커가 없을 때 링크가 작동하지 않습니다. 작동하는 목차가 필요하면 “인라인 스타일 HTML로 복사”를 사용하세요.",
    "copyingPlain": "일반 텍스트로 복사하는 중…",
    "copiedPlain": "일반 텍스트로 복사했습니다",
    "copyingMarkdown": "Markdown으로 복사하는 중…",
    "copiedMarkdown": "Markdown으로 복사했습니다"
  },
  "footnote": {
    "empty": "(비어 있음)",
    "refLabel": "각주",
    "deleteTooltip": "각주 삭제",
    "contentPlaceholder": "각주 내용 입력...",
    "locateToBottom": "각주 영역으로 이동",
    "locateToBody": "본문으로 이동",
    "titleLabel": "각주 영역 제목",
    "close": "닫기",
    "titlePlaceholder": "각주 영역 제목 입력",
    "reset": "초기화",
    "resetTitle": "기본 제목으로 되돌리기",
    "invalidTitle": "제목이 올바르지 않아 기본값으로 되돌렸습니다"
  },
  "alert": {
    "default": "기본",
    "defaultTitle": "일반 인용",
    "note": "참고",
    "tip": "팁",
    "important": "중요",
    "warning": "경고",
    "caution": "주의",
    "hide": "숨기기",
    "hideTitle": "제목 숨기기",
    "show": "표시",
    "showTitle": "제목 표시",
    "titleLabel": "제목:",
    "resetDefault": "기본값으로"
  },
  "find": {
    "placeholder": "찾기",
    "prev": "이전",
    "next": "다음",
    "caseSensitive": "대소문자 구분",
    "wholeWord": "단어 단위",
    "replaceLabel": "바꾸기",
    "toggleReplace": "바꾸기 표시 전환",
    "close": "찾기 닫기",
    "replacePlaceholder": "바꿀 내용",
    "replace": "바꾸기",
    "replaceAll": "모두 바꾸기"
  },
  "selectionToolbar": {
    "bold": "굵게",
    "italic": "기울임꼴",
    "strike": "취소선",
    "code": "인라인 코드",
    "highlight": "강조 표시",
    "link": "링크",
    "underline": "밑줄",
    "sup": "위 첨자",
    "sub": "아래 첨자",
    "clearFormat": "서식 지우기"
  },
  "contextMenu": {
    "copy": "복사",
    "cut": "잘라내기",
    "paste": "붙여넣기",
    "cutDone": "잘라냈습니다",
    "copied": "복사했습니다",
    "copyAs": "형식으로 복사",
    "copyAsMarkdown": "Markdown으로 복사",
    "copyAsPlain": "일반 텍스트로 복사",
    "pasted": "붙여 넣었습니다",
    "clipboardReadFailed": "클립보드를 읽지 못했습니다. 권한을 확인해 주세요",
    "pasteAsPlain": "일반 텍스트로 붙여넣기",
    "pasteAsPlainDone": "일반 텍스트로 붙여 넣었습니다",
    "selectAll": "모두 선택",
    "undo": "실행 취소",
    "redo": "다시 실행",
    "convert": "변환",
    "heading": "제목",
    "blockquote": "인용",
    "codeBlock": "코드 블록",
    "paragraph": "단락",
    "bulletList": "글머리 기호 목록",
    "orderedList": "번호 매기기 목록",
    "taskList": "작업 목록",
    "insertLink": "링크 삽입",
    "insert": "삽입",
    "insertFootnote": "각주 삽입",
    "insertEmoji": "이모지 삽입",
    "insertInlineMath": "인라인 수식 삽입",
    "insertDisplayMath": "블록 수식 삽입",
    "insertMermaid": "Mermaid 다이어그램 삽입",
    "indent": "들여쓰기",
    "dedent": "내어쓰기",
    "table": "표",
    "insertImage": "이미지 삽입",
    "insertDivider": "구분선 삽입"
  },
  "autocomplete": {
    "italic": "기울임꼴",
    "bold": "굵게",
    "boldItalic": "굵은 기울임꼴",
    "bulletList": "글머리 기호 목록",
    "taskList": "작업 목록",
    "divider": "구분선",
    "h1": "제목 1",
    "h2": "제목 2",
    "h3": "제목 3",
    "h4": "제목 4",
    "h5": "제목 5",
    "h6": "제목 6",
    "paragraphClear": "단락 (제목 해제)",
    "blockquote": "인용",
    "inlineCode": "인라인 코드",
    "codeBlock": "코드 블록",
    "link": "링크",
    "strikethrough": "취소선",
    "table": "표",
    "sup": "위 첨자",
    "sub": "아래 첨자",
    "underline": "밑줄",
    "highlight": "강조 표시",
    "emoji": "이모지"
  },
  "slash": {
    "paragraph": {
      "label": "단락",
      "description": "일반 텍스트 (제목 서식 해제)"
    },
    "heading1": {
      "label": "제목 1",
      "description": "가장 큰 제목"
    },
    "heading2": {
      "label": "제목 2",
      "description": "큰 제목"
    },
    "heading3": {
      "label": "제목 3",
      "description": "중간 크기 제목"
    },
    "heading4": {
      "label": "제목 4",
      "description": "작은 제목"
    },
    "heading5": {
      "label": "제목 5",
      "description": "아주 작은 제목"
    },
    "heading6": {
      "label": "제목 6",
      "description": "가장 작은 제목"
    },
    "bulletList": {
      "label": "글머리 기호 목록",
      "description": "점으로 표시하는 목록"
    },
    "orderedList": {
      "label": "번호 매기기 목록",
      "description": "번호가 붙는 목록"
    },
    "taskList": {
      "label": "작업 목록",
      "description": "확인란이 있는 목록"
    },
    "blockquote": {
      "label": "인용",
      "description": "다른 사람의 말을 인용"
    },
    "codeBlock": {
      "label": "코드 블록",
      "description": "코드 조각 삽입"
    },
    "divider": {
      "label": "구분선",
      "description": "가로 구분선"
    },
    "table": {
      "label": "표",
      "description": "3×3 표 삽입"
    },
    "image": {
      "label": "이미지",
      "description": "이미지 삽입"
    },
    "footnote": {
      "label": "각주",
      "description": "각주 참조 삽입"
    },
    "inlineMath": {
      "label": "인라인 수식",
      "description": "인라인 수식 $...$ 삽입"
    },
    "displayMath": {
      "label": "블록 수식",
      "description": "블록 수식 $$...$$ 삽입"
    },
    "mermaid": {
      "label": "Mermaid 다이어그램",
      "description": "Mermaid 다이어그램 삽입"
    },
    "toc": {
      "label": "목차",
      "description": "문서 목차 삽입"
    },
    "emoji": {
      "label": "이모지",
      "description": "이모지 삽입"
    },
    "link": {
      "label": "링크",
      "description": "하이퍼링크 삽입"
    },
    "bold": {
      "label": "굵게",
      "description": "굵은 텍스트"
    },
    "italic": {
      "label": "기울임꼴",
      "description": "기울어진 텍스트"
    },
    "strike": {
      "label": "취소선",
      "description": "취소선이 그어진 텍스트"
    },
    "code": {
      "label": "인라인 코드",
      "description": "코드 서식 텍스트"
    },
    "sup": {
      "label": "위 첨자",
      "description": "위 첨자 문자"
    },
    "sub": {
      "label": "아래 첨자",
      "description": "아래 첨자 문자"
    },
    "highlight": {
      "label": "강조 표시",
      "description": "강조 표시한 텍스트"
    },
    "indentList": {
      "label": "들여쓰기",
      "description": "목록 항목을 한 단계 들여쓰기"
    },
    "dedentList": {
      "label": "내어쓰기",
      "description": "목록 항목을 한 단계 내어쓰기"
    },
    "empty": "일치하는 명령이 없습니다",
    "category": {
      "indent": "들여쓰기",
      "heading": "제목",
      "format": "텍스트 서식",
      "list": "목록",
      "insert": "삽입",
      "ai": "AI",
      "other": "기타"
    },
    "footer": {
      "navigate": "탐색",
      "move": "이동",
      "select": "선택",
      "close": "닫기"
    }
  },
  "emoji": {
    "searchPlaceholder": "이모지 검색...",
    "searchResults": "검색 결과 ({{count}})",
    "recent": "📌 최근 사용",
    "clearRecent": "지우기",
    "empty": "😕 일치하는 이모지가 없습니다",
    "category": {
      "smileys": "표정과 감정",
      "people": "손동작과 사람",
      "hearts": "하트와 사랑",
      "animals": "동물과 자연",
      "food": "음식과 음료",
      "activities": "활동과 스포츠",
      "objects": "사물과 도구",
      "symbols": "기호와 표지"
    }
  },
  "markdownSource": {
    "loading": "본문을 읽는 중…",
    "title": "Markdown 소스",
    "copy": "소스 복사",
    "copied": "소스를 복사했습니다",
    "wrap": "자동 줄 바꿈",
    "close": "소스 보기 닫기"
  },
  "cheatsheet": {
    "title": "Markdown 빠른 참조",
    "syntaxTitle": "문법",
    "group": {
      "basic": "기본",
      "list": "목록",
      "block": "블록",
      "extend": "확장"
    },
    "syntax": {
      "heading": "# 제목",
      "bold": "**굵게**",
      "italic": "*기울임*",
      "link": "[텍스트](url)",
      "code": "`코드`",
      "strike": "~~취소선~~",
      "highlight": "==강조==",
      "sup": "<sup>위 첨자</sup>",
      "sub": "<sub>아래 첨자</sub>",
      "ul": "- 항목",
      "ol": "1. 항목",
      "task": "- [ ] 작업",
      "quote": "> 인용",
      "codeblock": "``` 언어",
      "divider": "---",
      "image": "![alt](url)",
      "footnote": "[^1]"
    },
    "items": {
      "heading": "제목 1~6단계",
      "bold": "굵은 텍스트",
      "italic": "기울임꼴 텍스트",
      "link": "하이퍼링크",
      "code": "인라인 코드",
      "strike": "취소선 텍스트",
      "highlight": "강조 표시 텍스트",
      "sup": "위 첨자",
      "sub": "아래 첨자",
      "ul": "글머리 기호 목록",
      "ol": "번호 매기기 목록",
      "task": "작업 목록",
      "quote": "인용",
      "codeblock": "펜스 코드 블록",
      "divider": "구분선",
      "image": "이미지 삽입",
      "footnote": "각주 참조"
    },
    "autocompleteTitle": "서식 자동 완성",
    "acBlockBadge": "블록 항목: 줄 시작에서만 표시",
    "acSpecialBadge": "특수 트리거: 서식 메뉴 대신 별도 패널을 엽니다",
    "autocompleteHint": "아래 문자를 입력하면 서식 메뉴가 열립니다: ⚡ 블록 항목은 줄 시작에서만, 텍스트 중간에서는 인라인 항목만, 코드 블록 안에서는 열리지 않습니다.",
    "hint": "페이지의 빈 곳을 마우스 오른쪽 버튼으로 클릭하면 이 패널을 표시하거나 숨길 수 있습니다",
    "shortcutsTitle": "단축키",
    "shortcutGroup": {
      "edit": "시작과 편집",
      "inline": "인라인 서식",
      "block": "블록 서식",
      "find": "찾기와 복사",
      "insert": "삽입",
      "writing": "글쓰기 도우미"
    },
    "shortcut": {
      "slash": "슬래시 명령: 표, 다이어그램, 이미지, 수식 등 블록 삽입",
      "save": "문서 저장",
      "undo": "실행 취소",
      "redo": "다시 실행",
      "selectAll": "편집기 내용 모두 선택",
      "softbreak": "소프트 줄 바꿈 (새 단락 없이 줄 바꿈)",
      "insertParagraph": "목록 / 인용 / 표 뒤에 새 단락 삽입",
      "tab": "들여쓰기: 코드 블록 또는 목록",
      "shiftTab": "내어쓰기: 코드 블록 또는 목록",
      "bold": "굵은 텍스트",
      "italic": "기울임꼴 텍스트",
      "code": "인라인 코드",
      "strike": "취소선",
      "underline": "밑줄",
      "highlight": "강조 표시",
      "sup": "위 첨자",
      "sub": "아래 첨자",
      "link": "링크 삽입 / 편집",
      "heading": "제목 H1–H6",
      "bulletList": "글머리 기호 목록",
      "orderedList": "번호 매기기 목록",
      "blockquote": "인용",
      "codeblock": "코드 블록",
      "divider": "구분선",
      "table": "표 삽입",
      "find": "찾기 / 바꾸기",
      "findNext": "다음 찾기",
      "findPrev": "이전 찾기",
      "copyMarkdown": "Markdown으로 복사",
      "copyPlainText": "일반 텍스트로 복사",
      "pastePlainText": "일반 텍스트로 붙여넣기",
      "image": "이미지 삽입",
      "mathInline": "인라인 수식",
      "mathDisplay": "블록 수식",
      "mermaid": "다이어그램 삽입 (Mermaid)",
      "footnote": "각주 삽입",
      "focusMode": "집중 모드: 현재 블록을 강조하고 나머지는 흐리게 표시합니다.",
      "typewriterFollow": "타자기 따라가기: 커서 줄을 같은 위치에 고정합니다 (오른쪽 패널에서 조정)"
    }
  }
};

export default messages;
