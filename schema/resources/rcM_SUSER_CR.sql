CREATE TABLE "OVO2"."M_SUSER"
(
  "USERID" character varying(24) NOT NULL,
  "RNO" integer NOT NULL DEFAULT 0,
  "ACTKBN" integer,
  "PASSW" character varying(255) NOT NULL,
  "USERNM" character varying(50) NOT NULL,
  "USERKANA" character varying(50),
  "RANK" integer,
  "DELKBN" integer,
  "INSDTM" timestamp with time zone,
  "INSUSERID" character varying(24),
  "UPDDTM" timestamp with time zone,
  "UPDUSERID" character varying(24),
  CONSTRAINT "M_SUSER_pkey" PRIMARY KEY ("USERID", "RNO")
)
WITH (
  OIDS=FALSE
);
COMMENT ON TABLE "OVO2"."M_SUSER"
  IS 'KOVOユーザーマスタ';
COMMENT ON COLUMN "OVO2"."M_SUSER"."USERID" IS 'ユーザーID';
COMMENT ON COLUMN "OVO2"."M_SUSER"."RNO" IS '連番';
COMMENT ON COLUMN "OVO2"."M_SUSER"."ACTKBN" IS '最新区分';
COMMENT ON COLUMN "OVO2"."M_SUSER"."PASSW" IS 'パスワード';
COMMENT ON COLUMN "OVO2"."M_SUSER"."USERNM" IS 'ユーザー名';
COMMENT ON COLUMN "OVO2"."M_SUSER"."USERKANA" IS 'かな';
COMMENT ON COLUMN "OVO2"."M_SUSER"."RANK" IS '権限';
