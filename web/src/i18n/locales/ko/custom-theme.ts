import type { CustomThemeMessages } from "../zh-CN/custom-theme";

const messages: CustomThemeMessages = {
  "palette": {
    "fixedWhite": "고정 흰색",
    "suffixAlpha": " 단계 투명",
    "suffixText": " 단계 텍스트",
    "suffixFill": " 단계 채움"
  },
  "elements": {
    "page": "페이지",
    "yaml": "문서 속성",
    "toc": "목차",
    "heading": "제목",
    "paragraph": "단락",
    "bold": "굵게",
    "italic": "기울임",
    "link": "링크",
    "strikethrough": "취소선",
    "underline": "밑줄",
    "highlight": "강조",
    "kbd": "키보드 입력",
    "sup": "위 첨자",
    "sub": "아래 첨자",
    "emoji": "이모지",
    "footnote": "각주",
    "divider": "구분선",
    "quote": "인용",
    "list": "목록",
    "code": "코드",
    "image": "이미지",
    "table": "표",
    "math": "수식",
    "mermaid": "Mermaid 다이어그램"
  },
  "pd": {
    "279": "배경색",
    "280": "배경 그라데이션",
    "281": "그라데이션 없음",
    "282": "선형 그라데이션",
    "283": "방사형 그라데이션",
    "284": "그라데이션 색상",
    "285": "배경 이미지 URL",
    "286": "https://… / data:image/…",
    "287": "이미지 반복",
    "288": "반복",
    "289": "반복 안 함",
    "290": "가로 반복",
    "291": "세로 반복",
    "292": "이미지 크기",
    "293": "자동",
    "294": "채우기",
    "295": "맞추기",
    "296": "이미지 위치",
    "297": "가운데",
    "298": "위",
    "299": "아래",
    "300": "왼쪽",
    "301": "오른쪽"
  }
};

export default messages;
